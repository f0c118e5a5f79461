// TFormShowImage, the background-image dialog: chooses the picture behind one of the two charts
// (the waveform chart with Image1 and Show1 while ImageTargetWave is set, else the stream chart
// with Image2 and Show2) and switches it on or off. Everything takes effect when it closes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclForm.h"

namespace Ui {
class TFormShowImage;
}

class TFormShowImage : public VclDialog {
    Q_OBJECT
  public:
    explicit TFormShowImage(QWidget* parent = nullptr);
    ~TFormShowImage() override;

    TCheckBox* ChBoxShow;
    TLabel* LabFile;
    TEdit* EditFile;
    TBitBtn* BtnDialog;
    TBitBtn* BtnOK;
    TOpenDialog* OpenDialog1;

    // The picture chosen in this showing (empty when none), and the chart's neutral picture
    // beside the executable.
    std::string SelectedImageFile;
    std::string DefaultImageFile;

  public slots:
    void FormShow(TObject* Sender);
    void BtnDialogClick(TObject* Sender);
    void BtnOKClick(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);

  private:
    template <typename T>
    T* Bind(const char* name);
    std::unique_ptr<Ui::TFormShowImage> ui_;
    std::vector<std::unique_ptr<TControl>> components_;
    TOpenDialog openDialog_;
};

extern TFormShowImage* FormShowImage;

// The file name of the charts' neutral background picture, installed beside the executable.
inline constexpr const char* kDefaultImageName = "Background.gif";
