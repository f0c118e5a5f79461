/*
 * Builds the form that stores the skin pictures and publishes it through Form2 for the main
 * window's code. The constructor creates the widgets first, since bind looks each one up by name,
 * then fills the image members. Those members are plain pointers into images_, which owns the
 * wrappers, so they stay valid as long as the form does.
 */
#include "window/Images.h"

#include "ui_Images.h"
#include "window/main.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent) : VclForm(parent), ui_(std::make_unique<Ui::TForm2>()) {
    ui_->setupUi(this);
    BindForm();
    ImageControl1 = bind("ImageControl1");
    ImageControl2 = bind("ImageControl2");
    ImageRecord1 = bind("ImageRecord1");
    ImageRecord2 = bind("ImageRecord2");
    ImageRestart1 = bind("ImageRestart1");
    ImageRestart2 = bind("ImageRestart2");
    ImagePause1 = bind("ImagePause1");
    ImagePause2 = bind("ImagePause2");
    ImageStop1 = bind("ImageStop1");
    ImageStop2 = bind("ImageStop2");
    ImagePlay1 = bind("ImagePlay1");
    ImagePlay2 = bind("ImagePlay2");
    ImageFiles1 = bind("ImageFiles1");
    ImageFiles2 = bind("ImageFiles2");
    ImageXP1 = bind("ImageXP1");
    ImageXP2 = bind("ImageXP2");
    ImageHPlay1 = bind("ImageHPlay1");
    ImageHplay2 = bind("ImageHplay2");
    ImageHRec1 = bind("ImageHRec1");
    ImageHRec2 = bind("ImageHRec2");
    ImageUp = bind("ImageUp");
    ImageDown = bind("ImageDown");
    Form2 = this;
    CreateForm();
}

TForm2::~TForm2() {
    DestroyForm();
    // Another instance may have taken over Form2 since; its pointer must survive this one's end.
    if (Form2 == this) Form2 = nullptr;
}

TImage* TForm2::bind(const char* name) {
    auto* widget = findChild<QWidget*>(name);
    // Each wrapper is allocated on its own, so pointers handed out earlier stay good when the
    // vector grows.
    images_.push_back(std::make_unique<TImage>(widget));
    return images_.back().get();
}

void TForm2::FormCreate(TObject*) {
    if (Form1 != nullptr) Form1->ImageControl->Picture()->Assign(ImageXP1->Picture());
    ImageControl1->Picture()->Assign(ImageXP1->Picture());
    ImageControl2->Picture()->Assign(ImageXP2->Picture());
}
