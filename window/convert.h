// TFormConvert, the conversion dialog FormConvert: the source and the target of the conversion
// to MP3, its progress, and a cancel button. Created once at start-up and shown without being
// modal, on top, centred on the main window, while ConvertCurrentFile runs the conversion; the
// cancel button and the close box both stop the conversion after the chunk in hand.
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclForm.h"

namespace Ui {
class TFormConvert;
}

class TFormConvert : public VclDialog {
    Q_OBJECT
  public:
    explicit TFormConvert(QWidget* parent = nullptr);
    ~TFormConvert() override;

    TLabel* LabSource;
    TLabel* LabTarget;
    TLabel* Label1;
    TProgressBar* ProgressBar1;
    TBitBtn* BtnCancel;

    // Shows the dialog without making it modal.
    void Show();

  public slots:
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender);
    void BtnCancelClick(TObject* Sender);

  private:
    template <typename T>
    T* Bind(const char* name);

    std::unique_ptr<Ui::TFormConvert> ui_;
    std::vector<std::unique_ptr<TControl>> components_;
};

extern TFormConvert* FormConvert;
