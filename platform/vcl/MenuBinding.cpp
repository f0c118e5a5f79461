/*
 * Ties a menu item to a QAction in both directions: a change of the item is shown on the action
 * through OnChange, and Click on the item triggers the action, whose connections do the work. One
 * map from item to action, shared by the functions here, records the bindings. BindMenuItem fills
 * it, UnbindMenuItem and the destruction of an action erase from it, and CreatePopupMenu asks it
 * before making an action of its own.
 */
#include "platform/vcl/MenuBinding.h"

#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <map>

namespace {

std::map<const TMenuItem*, QPointer<QAction>>& Bindings() {
    static std::map<const TMenuItem*, QPointer<QAction>> b;
    return b;
}

void Show(const TMenuItem& item, QAction* action, const TImageList* images) {
    action->setText(QString::fromStdString(item.Caption()));
    // Only a checkable action can show a mark, so this comes before setChecked; the action stays
    // checkable when the mark goes.
    if (item.Checked()) action->setCheckable(true);
    action->setChecked(item.Checked());
    action->setEnabled(item.Enabled());
    action->setVisible(item.Visible());
    if (images != nullptr) {
        const TBitmap* picture = images->Image(item.ImageIndex());
        action->setIcon(picture ? QIcon(QPixmap::fromImage(picture->DrawnImage())) : QIcon());
    }
}

}  // namespace

void BindMenuItem(TMenuItem& item, QAction* action, const TImageList* images) {
    if (action == nullptr) return;
    // The item starts as the form gives the action.
    item.OnChange = nullptr;
    // With the notice cleared, these setters do not reach an earlier binding's action while the
    // item is only partly filled.
    item.SetCaption(action->text().toStdString());
    item.SetEnabled(action->isEnabled());
    item.SetVisible(action->isVisible());
    item.SetChecked(action->isChecked());
    Bindings()[&item] = action;
    // The action is held weakly and may go first, but images is a plain pointer and must live as
    // long as the binding.
    item.OnChange = [action = QPointer<QAction>(action), images](TMenuItem& changed,
                                                                 TMenuChangeKind) {
        if (action) Show(changed, action, images);
    };
    item.OnClick = [action = QPointer<QAction>(action)](TMenuItem*) {
        if (action) action->trigger();
    };
    // This connection outlasts UnbindMenuItem, so the map is searched by the item's address before
    // the item itself is read.
    QObject::connect(action, &QAction::triggered, action, [action, &item] {
        // Runs after the form's own connections: the check mark is the item's.
        if (Bindings().count(&item) != 0) action->setChecked(item.Checked());
    });
    QObject::connect(action, &QObject::destroyed, [&item] { Bindings().erase(&item); });
    Show(item, action, images);
}

void UnbindMenuItem(TMenuItem& item) {
    Bindings().erase(&item);
    item.OnChange = nullptr;
    item.OnClick = nullptr;
}

QAction* ActionOf(const TMenuItem& item) {
    const auto it = Bindings().find(&item);
    // Null stands both for an item without a binding and for one whose action is gone.
    return it == Bindings().end() ? nullptr : it->second.data();
}

QMenu* CreatePopupMenu(TMenuItem& root, QWidget* parent, const TImageList* images) {
    auto* menu = new QMenu(parent);
    for (std::int32_t i = 0; i < root.Count(); ++i) {
        TMenuItem* item = root.Items(i);
        if (item->Caption() == "-") {
            menu->addSeparator();
            continue;
        }
        if (QAction* bound = ActionOf(*item)) {
            // The action is shared with the place it came from; the menu shows it but does not own
            // it.
            menu->addAction(bound);
            continue;
        }
        // The menu owns this action, so deleting the menu also ends the binding through the
        // destroyed connection.
        auto* action = new QAction(QString::fromStdString(item->Caption()), menu);
        const std::string caption = item->Caption();
        BindMenuItem(*item, action, images);
        item->SetCaption(caption);
        menu->addAction(action);
    }
    return menu;
}
