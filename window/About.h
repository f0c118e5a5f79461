// TFormAbout, the About box: the product's name, version and picture, a notice line, and a link
// to the program's help page beside the executable.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclForm.h"

namespace Ui {
class TFormAbout;
}

class TFormAbout : public VclDialog {
    Q_OBJECT
  public:
    explicit TFormAbout(QWidget* parent = nullptr);
    ~TFormAbout() override;

    TImage* ImageAbout;
    TLabel* Lab2;
    TLabel* LabWWW;
    TLabel* LabCR1;
    TLabel* LabCR2;
    TLabel* LabCR3;
    TBitBtn* BitBtnClose;

  public slots:
    void FormShow(TObject* Sender);
    void LabWWWClick(TObject* Sender);
    void BitBtnCloseClick(TObject* Sender);

  private:
    template <typename T>
    T* Bind(const char* name);
    std::unique_ptr<Ui::TFormAbout> ui_;
    std::vector<std::unique_ptr<TControl>> components_;
};

extern TFormAbout* FormAbout;

// The program's help page, which the About box's link opens: "zembrelapp.html" beside the
// executable.
inline constexpr const char* kHelpPageName = "zembrelapp.html";
std::string HelpPagePath();
