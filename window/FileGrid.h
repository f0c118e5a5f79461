// The file grid SGridFiles: its cells painted with the row colours, the type icons and the
// header with its captions and sort arrow; the row selection that makes a file current; the
// header click that toggles the sort; the double click that plays; and the popup menu PMenu's
// item states and its Play and Stop items. The grid's event handlers are TForm1's.
#pragma once

#include <string>

#include "platform/vcl/Graphics.h"

// The grid's colours: the rows, the selected row and its text (Windows colour values).
constexpr TColor kGridRowColor = RGB(208, 223, 239);
constexpr TColor kGridSelectedColor = RGB(217, 233, 249);
constexpr TColor kGridSelectedTextColor = RGB(0, 0, 128);

// The header captions of the four columns, blanks included.
extern const char* const kFileGridCaptions[4];

// The extension of a path's file name, from its last dot on; "" without a dot. A folder part in
// front does not count. UpperExtension: the same with its ASCII letters in upper case.
std::string ExtensionOf(const std::string& path);
std::string UpperExtension(const std::string& path);

// Paints the type icon of the file row GridRow when GridCol is 0, or the whole header when
// GridRow is 0. Outside a paint of the grid it repaints the grid at once.
void DrawFileGridCell();
