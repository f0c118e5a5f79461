// The Qt window of a form. A form class derives from it, builds its .ui description, then calls
// BindForm: the window and its component side become one, the form's events are signals that
// the .ui file connects to the form's handlers, and the window's size follows TForm's rules.
#pragma once

#include <QDialog>
#include <QMainWindow>

#include "platform/vcl/CustomForm.h"
#include "platform/vcl/VclWidgets.h"

class VclForm : public QMainWindow, public TForm {
    Q_OBJECT
  public:
    explicit VclForm(QWidget* parent = nullptr);
    ~VclForm() override;

    // Binds the form to its window, after setupUi and before its components are bound (they
    // take the form's font).
    void BindForm();
    // Runs the creation event, once the components exist.
    void CreateForm();
    // Closes the window as the close box does: the close query may keep it open.
    void Close() { close(); }

  signals:
    void created(TObject* Sender);
    void closeQuery(TObject* Sender, bool& CanClose);
    void destroying(TObject* Sender);
    void resized(TObject* Sender);
    void mouseMoved(TObject* Sender, TShiftState Shift, int X, int Y);

  protected:
    void Resize() override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Runs the destruction event once; form classes call it first in their destructors, while
    // their components still exist.
    void DestroyForm();

  private:
    bool destroyed_ = false;
};

// The Qt window of a dialog form, shown modally (ShowModal) or not (Show). Its modal result is
// set by the buttons that carry one ("modalResult" in the form) or by SetModalResult; a result
// other than 0 ends ShowModal, which returns it. Closing the window gives mrCancel. The form's
// "position" (poDesktopCenter, poMainFormCenter) places the dialog each time it is shown: at the
// centre of the desktop, or of the window that was active before it.
class VclDialog : public QDialog, public TForm {
    Q_OBJECT
  public:
    explicit VclDialog(QWidget* parent = nullptr);
    ~VclDialog() override;

    void BindForm();
    void CreateForm();
    // A single, fixed border with the system menu and its close box only, at the client size
    // the form gives.
    void SetSingleBorder();
    int ShowModal();
    void Close() { close(); }
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result);

  signals:
    void created(TObject* Sender);
    void shown(TObject* Sender);
    void closeQuery(TObject* Sender, bool& CanClose);
    // The close event: its handler may keep the dialog open by setting Action to caNone.
    void closing(TObject* Sender, TCloseAction& Action);
    void closed(TObject* Sender);
    void destroying(TObject* Sender);
    void resized(TObject* Sender);

  protected:
    void Resize() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void DestroyForm();

  private:
    int modalResult_ = 0;
    bool destroyed_ = false;
};
