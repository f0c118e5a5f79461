/*
 * Wraps the picture widgets of the hidden form in TImage objects that the other windows copy or
 * draw from. The constructor builds the widgets, binds each by name, and only then publishes Form2
 * and calls CreateForm, so whoever finds Form2 set also finds its images bound.
 */
#include "window/Images.h"

#include "ui_Images.h"
#include "window/main.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent) : VclForm(parent), ui_(std::make_unique<Ui::TForm2>()) {
    ui_->setupUi(this);
    BindForm();
    ImageControl1 = Bind("ImageControl1");
    ImageControl2 = Bind("ImageControl2");
    ImageRecord1 = Bind("ImageRecord1");
    ImageRecord2 = Bind("ImageRecord2");
    ImageRestart1 = Bind("ImageRestart1");
    ImageRestart2 = Bind("ImageRestart2");
    ImagePause1 = Bind("ImagePause1");
    ImagePause2 = Bind("ImagePause2");
    ImageStop1 = Bind("ImageStop1");
    ImageStop2 = Bind("ImageStop2");
    ImagePlay1 = Bind("ImagePlay1");
    ImagePlay2 = Bind("ImagePlay2");
    ImageFiles1 = Bind("ImageFiles1");
    ImageFiles2 = Bind("ImageFiles2");
    ImageXP1 = Bind("ImageXP1");
    ImageXP2 = Bind("ImageXP2");
    ImageHPlay1 = Bind("ImageHPlay1");
    ImageHplay2 = Bind("ImageHplay2");
    ImageHRec1 = Bind("ImageHRec1");
    ImageHRec2 = Bind("ImageHRec2");
    ImageUp = Bind("ImageUp");
    ImageDown = Bind("ImageDown");
    Form2 = this;
    CreateForm();
}

TForm2::~TForm2() {
    DestroyForm();
    // Clears the global only if it still points here, so a newer form stays reachable.
    if (Form2 == this) Form2 = nullptr;
}

// The name must match the widget's object name. images_ owns the wrapper; the returned pointer
// stays valid as the vector grows, and ends with the form.
TImage* TForm2::Bind(const char* name) {
    auto* widget = findChild<QWidget*>(name);
    images_.push_back(std::make_unique<TImage>(widget));
    return images_.back().get();
}

void TForm2::FormCreate(TObject*) {
    if (Form1 != nullptr) Form1->ImageControl->Picture()->Assign(ImageXP1->Picture());
    ImageControl1->Picture()->Assign(ImageXP1->Picture());
    ImageControl2->Picture()->Assign(ImageXP2->Picture());
}
