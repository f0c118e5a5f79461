// TForm2, the hidden form that holds the skin pictures: the normal and hover pictures of the
// seven skin buttons, the slider thumbs and the sort arrows. It is never shown; the main window
// copies its pictures into its own images.
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/VclForm.h"

namespace Ui {
class TForm2;
}

class TForm2 : public VclForm {
    Q_OBJECT
  public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    TImage* ImageControl1;
    TImage* ImageControl2;
    TImage* ImageRecord1;
    TImage* ImageRecord2;
    TImage* ImageRestart1;
    TImage* ImageRestart2;
    TImage* ImagePause1;
    TImage* ImagePause2;
    TImage* ImageStop1;
    TImage* ImageStop2;
    TImage* ImagePlay1;
    TImage* ImagePlay2;
    TImage* ImageFiles1;
    TImage* ImageFiles2;
    TImage* ImageXP1;
    TImage* ImageXP2;
    TImage* ImageHPlay1;
    TImage* ImageHplay2;
    TImage* ImageHRec1;
    TImage* ImageHRec2;
    TImage* ImageUp;
    TImage* ImageDown;

  public slots:
    // Copies the mixer button's pictures: ImageXP1 into Form1's ImageControl and ImageControl1,
    // ImageXP2 into ImageControl2.
    void FormCreate(TObject* Sender);

  private:
    TImage* Bind(const char* name);
    std::unique_ptr<Ui::TForm2> ui_;
    std::vector<std::unique_ptr<TImage>> images_;
};

extern TForm2* Form2;
