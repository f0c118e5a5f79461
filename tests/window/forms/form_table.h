// One checker for the forms' component tables: each row names a component, and the form as the
// program built it (its widgets, and the components bound to them) must hold that component, of
// that class, in that container, at that place, with that caption or those items and at that
// place in the tab order. A failure names the component and what differs.
#pragma once

#include <limits>
#include <string>
#include <vector>

class QWidget;
class TMenuItem;
class TForm;

namespace formtable {

// A measure the table does not give.
inline constexpr int kAny = std::numeric_limits<int>::min();

// Left, top, width and height in pixels, relative to the container's client area.
struct Place {
    int left = kAny, top = kAny, width = kAny, height = kAny;
};

struct Row {
    const char* name;
    // The component's class: "TLabel", "TBitBtn", ...
    const char* kind;
    // The container: another row's name, or "form".
    const char* parent;
    Place place{};
    // The caption (of a label, button, check box, group box or page); null: none given.
    const char* caption = nullptr;
    // The items of a list; empty: none given.
    std::vector<std::string> items{};
    // The place among the container's controls in tab order; -1: none given.
    int tab = -1;
    // The hint; null: none given.
    const char* hint = nullptr;
};

// Every row held against the form. A component is found by its name among the form's widgets
// and must be bound to a component (a widget without one is neither drawn by it nor reached by
// the code).
void ExpectComponents(QWidget* form, const std::vector<Row>& rows);

// The form's own properties; unset ones are not checked.
struct FormRow {
    const char* caption = nullptr;
    // The outer size (with the frame), or the client area's.
    int width = kAny, height = kAny;
    int clientWidth = kAny, clientHeight = kAny;
    const char* fontName = nullptr;
    int fontHeight = kAny;
    // "poDesktopCenter", "poMainFormCenter", or null.
    const char* position = nullptr;
    // A single, fixed border with the system menu and its close box only.
    bool fixedDialogBorder = false;
    bool stayOnTop = false;
};
void ExpectForm(QWidget* window, const TForm& form, const FormRow& row);

// A menu entry: an item bound to the action of that name, or a separator ("-", item null), at
// its place (from 0, separators counted) in the menu or menu bar of that name.
struct MenuRow {
    const char* name;
    const TMenuItem* item;
    const char* menu;
    int index;
    const char* caption = nullptr;
    bool enabled = true;
    int imageIndex = -1;
};
// Every row held against the form's menus; each menu named in the rows holds exactly the
// entries the rows give it.
void ExpectMenus(QWidget* form, const std::vector<MenuRow>& rows);

}  // namespace formtable
