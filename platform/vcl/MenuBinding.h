// Menu items shown as Qt actions. A bound action shows its item's caption, check mark, state and
// picture and follows its change notice; choosing the action runs the form's connection to it
// (and the item's Click runs the action). Qt's own toggling of check marks is undone: only the
// handlers set them.
#pragma once

#include <QAction>
#include <QMenu>

#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"

// The item takes the action's caption, state and check mark first.
void BindMenuItem(TMenuItem& item, QAction* action, const TImageList* images = nullptr);
// Ends the binding before the item is destroyed; the action stays.
void UnbindMenuItem(TMenuItem& item);
// The action an item is bound to, or null.
QAction* ActionOf(const TMenuItem& item);
// A popup menu of the items of root, each bound; parent owns it. A caption of "-" is a separator.
QMenu* CreatePopupMenu(TMenuItem& root, QWidget* parent, const TImageList* images = nullptr);
