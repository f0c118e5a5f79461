// Every test program draws with the font mapping the program uses: the fonts.conf beside it,
// taken before any test makes its application object.
#include "platform/vcl/FontMapping.h"

namespace {

const bool kFontMappingUsed = (UseFontMapping(), true);

}  // namespace
