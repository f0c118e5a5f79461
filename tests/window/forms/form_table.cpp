/*
 * Holds a form that is already built against a table and reports each difference as a gtest
 * failure naming the component, so one run shows them all. ExpectComponents reads the Tab chain
 * once, passes each row to ExpectRow, and then lets ExpectTabOrder compare the rows with one
 * another. ExpectRow goes from a name to a widget and from the widget to its component through
 * ControlOf, and compares both sides, since a component can hold a value that its widget does not
 * show. ExpectForm and ExpectMenus make the same two-sided comparison for the window's own
 * properties and for menu entries. Nothing is kept between calls.
 */
#include "tests/window/forms/form_table.h"

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QMainWindow>
#include <QMenu>
#include <QTabWidget>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <typeinfo>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/CustomForm.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/MenuBinding.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclWidgets.h"

namespace formtable {
namespace {

// typeid on a reference gives the class of the object itself, so a TLabel passed as a TControl
// comes out as "TLabel", the spelling the rows use.
std::string ClassName(const TControl& control) {
    const char* mangled = typeid(control).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so free must release it; on failure it is
    // null and the deleter does not run.
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

// The caption the component holds, for the kinds that have one.
std::optional<std::string> CaptionOf(const TControl& c) {
    // A dynamic_cast also matches derived classes, so a kind without a line of its own, such as
    // TBitBtn, gets a caption here only through one of these bases.
    if (const auto* x = dynamic_cast<const TLabel*>(&c)) return x->Caption();
    if (const auto* x = dynamic_cast<const TButton*>(&c)) return x->Caption();
    if (const auto* x = dynamic_cast<const TCheckBox*>(&c)) return x->Caption();
    if (const auto* x = dynamic_cast<const TGroupBox*>(&c)) return x->Caption();
    if (const auto* x = dynamic_cast<const TTabSheet*>(&c)) return x->Caption();
    if (const auto* x = dynamic_cast<const TPanel*>(&c)) return x->Caption();
    // Kept apart from an empty caption: ExpectRow turns it into "(no caption)".
    return std::nullopt;
}

// The text the widget itself shows, where the widget draws it (labels are drawn by their
// component).
std::optional<std::string> ShownText(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().toStdString();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title().toStdString();
    // A page: the tab of the page control above it.
    for (QWidget* up = w->parentWidget(); up != nullptr; up = up->parentWidget()) {
        // A QTabWidget keeps its pages in an inner stack, so it is not the page's direct parent
        // and the loop has to climb. For a control inside a page indexOf gives -1, and the search
        // ends without a text.
        if (auto* tabs = qobject_cast<QTabWidget*>(up)) {
            const int index = tabs->indexOf(w);
            if (index >= 0) return tabs->tabText(index).toStdString();
            break;
        }
    }
    return std::nullopt;
}

// The component of the nearest widget above w that has one; the form's surface counts as the
// form.
const TControl* ContainerOf(QWidget* w, QWidget* form, QWidget** containerWidget) {
    const TControl* formControl = ControlOf(form);
    for (QWidget* up = w->parentWidget(); up != nullptr; up = up->parentWidget()) {
        const TControl* c = ControlOf(up);
        // The form's inner surface can carry the form's own component; either way the form's
        // widget is reported, so that ExpectRow can recognise it by pointer.
        if (up == form || c == formControl) {
            *containerWidget = form;
            return formControl;
        }
        // Widgets without a component are passed over, such as the stack between a page and its
        // tab control.
        if (c != nullptr) {
            *containerWidget = up;
            return c;
        }
    }
    *containerWidget = nullptr;
    return nullptr;
}

// Where the children of a container are placed from: a main window's central surface (the
// client area below its menu bar), otherwise the container's own widget.
QWidget* ClientOf(QWidget* container) {
    // Without this step each top in a main window would come out too large by the height of the
    // menu bar.
    if (auto* main = qobject_cast<QMainWindow*>(container)) {
        if (QWidget* central = main->centralWidget()) return central;
    }
    return container;
}

// The widgets that the Tab key reaches, in the form's order.
std::vector<QWidget*> TabChain(QWidget* form) {
    std::vector<QWidget*> chain;
    // The focus chain is a ring through the window's widgets, so the walk ends when it is back at
    // the form.
    for (QWidget* w = form->nextInFocusChain(); w != nullptr && w != form;
         w = w->nextInFocusChain()) {
        // Tests the policy alone, not visibility, so controls on a tab page that is not showing
        // keep their place in the chain.
        if ((w->focusPolicy() & Qt::TabFocus) != 0) chain.push_back(w);
    }
    return chain;
}

// The first place in the chain of the widget or one inside it; -1 when the Tab key never
// reaches it.
int FirstInChain(const std::vector<QWidget*>& chain, QWidget* w) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
        // A group box that takes no focus itself stands where its first control stands: with the
        // chain OK, Min, Max and a box around Min and Max, the box is at 1.
        if (chain[i] == w || w->isAncestorOf(chain[i])) return static_cast<int>(i);
    }
    return -1;
}

// The widget of that name in this form (another form may have one of the same name inside it).
QWidget* Find(QWidget* form, const char* name) {
    // findChildren also goes down into a dialog whose parent is this form; window() gives the
    // dialog for its widgets, so they are passed over. The form must therefore be a top-level
    // window.
    for (QWidget* w : form->findChildren<QWidget*>(QString::fromUtf8(name))) {
        if (w->window() == form) return w;
    }
    return nullptr;
}

void ExpectPlace(const Row& row, const TControl& c, QWidget* w, QWidget* container) {
    const Place& p = row.place;
    // mapTo adds up the offsets of the widgets in between and needs an ancestor as its target,
    // which a container found by climbing from w is.
    const QPoint at = container != nullptr ? w->mapTo(ClientOf(container), QPoint(0, 0)) : w->pos();
    const struct {
        const char* what;
        int expected, component, widget;
    } measures[] = {
        {"left", p.left, c.Left(), at.x()},
        {"top", p.top, c.Top(), at.y()},
        {"width", p.width, c.Width(), w->width()},
        {"height", p.height, c.Height(), w->height()},
    };
    for (const auto& m : measures) {
        // A place written {59, 12} checks left and top and leaves both sizes open.
        if (m.expected == kAny) continue;
        EXPECT_EQ(m.component, m.expected) << row.name << ": " << m.what;
        EXPECT_EQ(m.widget, m.expected) << row.name << ": " << m.what << " of its widget";
    }
}

// A missing widget or component ends the row, since everything after needs it; the other
// differences are reported together.
void ExpectRow(const Row& row, QWidget* form, const std::vector<QWidget*>& chain) {
    QWidget* w = Find(form, row.name);
    if (w == nullptr) {
        ADD_FAILURE() << row.name << " is missing from the form";
        return;
    }
    const TControl* c = ControlOf(w);
    if (c == nullptr) {
        ADD_FAILURE() << row.name << " is not bound to a component";
        return;
    }
    EXPECT_EQ(c->Name(), row.name) << row.name << ": the component's name";
    EXPECT_EQ(ClassName(*c), row.kind) << row.name << ": class";

    QWidget* container = nullptr;
    const TControl* parent = ContainerOf(w, form, &container);
    // The rows write "form" whatever the form's own component is called.
    const std::string parentName =
        parent == nullptr ? "(none)" : (container == form ? "form" : parent->Name());
    EXPECT_EQ(parentName, row.parent) << row.name << ": container";

    ExpectPlace(row, *c, w, container);

    if (row.caption != nullptr) {
        const std::optional<std::string> caption = CaptionOf(*c);
        // A row that gives a caption for a kind without one fails here.
        EXPECT_EQ(caption.value_or("(no caption)"), row.caption) << row.name << ": caption";
        // Labels yield nothing here, so their caption is checked on the component alone.
        if (const std::optional<std::string> shown = ShownText(w)) {
            EXPECT_EQ(*shown, row.caption) << row.name << ": caption shown";
        }
    }
    if (!row.items.empty()) {
        const auto* box = dynamic_cast<const TComboBox*>(c);
        EXPECT_TRUE(box != nullptr) << row.name << " has no items";
        if (box != nullptr) {
            EXPECT_EQ(box->Items(), row.items) << row.name << ": items";
        }
        if (auto* q = qobject_cast<QComboBox*>(w)) {
            std::vector<std::string> shown;
            for (int i = 0; i < q->count(); ++i) shown.push_back(q->itemText(i).toStdString());
            // The strings must match exactly, trailing blanks included.
            EXPECT_EQ(shown, row.items) << row.name << ": items shown";
        }
    }
    if (row.tab >= 0) {
        // Only reachability is tested here; the order needs the other rows and is left to
        // ExpectTabOrder.
        EXPECT_GE(FirstInChain(chain, w), 0) << row.name << ": the Tab key never reaches it";
    }
    if (row.hint != nullptr) {
        EXPECT_EQ(c->Hint(), row.hint) << row.name << ": hint";
        EXPECT_EQ(w->toolTip().toStdString(), row.hint) << row.name << ": hint shown";
    }
}

// Within each container, the rows with a tab place come in that order along the Tab chain.
void ExpectTabOrder(const std::vector<Row>& rows, QWidget* form,
                    const std::vector<QWidget*>& chain) {
    // Tab places start again at 0 in each container, so rows are compared only with rows of the
    // same parent.
    std::map<std::string, std::vector<const Row*>> byContainer;
    for (const Row& row : rows) {
        if (row.tab >= 0) byContainer[row.parent].push_back(&row);
    }
    for (auto& [container, members] : byContainer) {
        std::sort(members.begin(), members.end(),
                  [](const Row* a, const Row* b) { return a->tab < b->tab; });
        const Row* previous = nullptr;
        int previousAt = -1;
        for (const Row* row : members) {
            QWidget* w = Find(form, row->name);
            const int at = w != nullptr ? FirstInChain(chain, w) : -1;
            // A skipped row does not become the previous one, so the next is compared with the
            // last row that was found.
            if (at < 0) continue;  // reported by its row
            if (previous != nullptr) {
                // Only the order counts: chain places 0, 4 and 9 satisfy tabs 0, 1 and 2.
                EXPECT_GT(at, previousAt)
                    << row->name << " (tab " << row->tab << ") comes before " << previous->name
                    << " (tab " << previous->tab << ") in " << container;
            }
            previous = row;
            previousAt = at;
        }
    }
}

}  // namespace

void ExpectComponents(QWidget* form, const std::vector<Row>& rows) {
    const std::vector<QWidget*> chain = TabChain(form);
    for (const Row& row : rows) ExpectRow(row, form, chain);
    ExpectTabOrder(rows, form, chain);
}

// Both arguments are the same form, seen once as a widget and once as a component.
void ExpectForm(QWidget* window, const TForm& form, const FormRow& row) {
    const std::string name = window->objectName().toStdString();
    if (row.caption != nullptr) {
        EXPECT_EQ(form.Caption(), row.caption) << name << ": caption";
        EXPECT_EQ(window->windowTitle().toStdString(), row.caption) << name << ": title";
    }
    if (row.width != kAny) {
        EXPECT_EQ(form.Width(), row.width) << name << ": width";
        // QWidget::width() leaves out the frame, so it is added to compare with the outer size.
        EXPECT_EQ(window->width() + kFormFrameWidth, row.width) << name << ": width of its window";
    }
    if (row.height != kAny) {
        EXPECT_EQ(form.Height(), row.height) << name << ": height";
        EXPECT_EQ(window->height() + kFormFrameHeight, row.height)
            << name << ": height of its window";
    }
    if (row.clientWidth != kAny) {
        EXPECT_EQ(form.ClientWidth(), row.clientWidth) << name << ": client width";
        EXPECT_EQ(window->width(), row.clientWidth) << name << ": width of its window";
    }
    if (row.clientHeight != kAny) {
        EXPECT_EQ(form.ClientHeight(), row.clientHeight) << name << ": client height";
        EXPECT_EQ(window->height(), row.clientHeight) << name << ": height of its window";
    }
    if (row.fontName != nullptr) {
        EXPECT_EQ(form.Font().Name(), row.fontName) << name << ": font";
    }
    if (row.fontHeight != kAny) {
        EXPECT_EQ(form.Font().Height(), row.fontHeight) << name << ": font height";
    }
    if (row.position != nullptr) {
        // A property that was not set reads as an empty string and fails.
        EXPECT_EQ(window->property("position").toString().toStdString(), row.position)
            << name << ": position";
    }
    const Qt::WindowFlags flags = window->windowFlags();
    if (row.fixedDialogBorder) {
        EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint)) << name << ": system menu";
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint)) << name << ": close box";
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint)) << name << ": minimise box";
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint)) << name << ": maximise box";
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << name << ": fixed size";
    }
    // Checked in both directions: a row that leaves stayOnTop out requires a window that is not on
    // top.
    EXPECT_EQ(flags.testFlag(Qt::WindowStaysOnTopHint), row.stayOnTop) << name << ": on top";
}

void ExpectMenus(QWidget* form, const std::vector<MenuRow>& rows) {
    std::map<std::string, int> entries;
    for (const MenuRow& row : rows) {
        // Counted before the checks that may skip the row, so the totals below stay right.
        ++entries[row.menu];
        // Searched without Find, because a popup QMenu is a window of its own and Find would
        // reject it.
        auto* menu = form->findChild<QWidget*>(QString::fromUtf8(row.menu));
        if (menu == nullptr) {
            ADD_FAILURE() << row.menu << " is missing from the form";
            continue;
        }
        const QList<QAction*> actions = menu->actions();
        if (row.index >= actions.size()) {
            ADD_FAILURE() << row.menu << " has no entry " << row.index << " for " << row.name;
            continue;
        }
        QAction* at = actions[row.index];
        // Separators stop here, as "-" names no action.
        if (row.item == nullptr) {
            EXPECT_TRUE(at->isSeparator())
                << row.menu << " entry " << row.index << " is not a separator";
            continue;
        }
        QAction* action = form->findChild<QAction*>(QString::fromUtf8(row.name));
        if (action == nullptr) {
            // A submenu's name belongs to its QMenu; the entry in the menu above is that menu's
            // menuAction().
            if (auto* sub = form->findChild<QMenu*>(QString::fromUtf8(row.name))) {
                action = sub->menuAction();
            }
        }
        if (action == nullptr) {
            ADD_FAILURE() << row.name << " is missing from the form";
            continue;
        }
        EXPECT_EQ(at, action) << row.name << " is not entry " << row.index << " of " << row.menu;
        EXPECT_EQ(ActionOf(*row.item), action) << row.name << " is not bound to its item";
        if (row.caption != nullptr) {
            EXPECT_EQ(row.item->Caption(), row.caption) << row.name << ": caption";
            EXPECT_EQ(action->text().toStdString(), row.caption) << row.name << ": caption shown";
        }
        // Unlike the caption, these have no value for "not given": a row that is silent requires
        // an enabled entry with picture -1.
        EXPECT_EQ(row.item->Enabled(), row.enabled) << row.name << ": enabled";
        EXPECT_EQ(action->isEnabled(), row.enabled) << row.name << ": enabled shown";
        EXPECT_EQ(row.item->ImageIndex(), row.imageIndex) << row.name << ": picture";
    }
    // Catches entries no row mentions: eight rows for a menu with nine entries fail here.
    for (const auto& [name, count] : entries) {
        if (auto* menu = form->findChild<QWidget*>(QString::fromStdString(name))) {
            EXPECT_EQ(menu->actions().size(), count) << name << ": number of entries";
        }
    }
}

}  // namespace formtable
