#include "window/convert.h"

#include "engine/MP3Record.h"
#include "engine/global.h"
#include "ui_convert.h"
#include "window/main.h"

TFormConvert* FormConvert = nullptr;

template <typename T>
T* TFormConvert::Bind(const char* name) {
    components_.push_back(std::make_unique<T>(findChild<QWidget*>(name)));
    return static_cast<T*>(components_.back().get());
}

// A child of the main window, so that it stays above it and opens centred on it; on top of the
// other programs' windows too; a fixed frame with the close box alone.
TFormConvert::TFormConvert(QWidget* parent)
    : VclDialog(parent != nullptr ? parent : Form1), ui_(std::make_unique<Ui::TFormConvert>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
    setModal(false);
    BindForm();
    LabSource = Bind<TLabel>("LabSource");
    LabTarget = Bind<TLabel>("LabTarget");
    Label1 = Bind<TLabel>("Label1");
    ProgressBar1 = Bind<TProgressBar>("ProgressBar1");
    BtnCancel = Bind<TBitBtn>("BtnCancel");
    // The conversion writes its progress here.
    Mp3RecordUi.ProgressBar1 = ProgressBar1;
    Mp3RecordUi.Label1 = Label1;
    FormConvert = this;
    CreateForm();
}

TFormConvert::~TFormConvert() {
    DestroyForm();
    Mp3RecordUi = Mp3RecordOutlets();
    if (FormConvert == this) FormConvert = nullptr;
}

void TFormConvert::Show() {
    show();
}

void TFormConvert::FormShow(TObject*) {
    LabSource->SetCaption("来源: " + Selection.ConvertSource);
    LabTarget->SetCaption("目标:  " + Selection.ConvertTarget);
}

// Whatever closed the dialog: the close box, the cancel button or the program.
void TFormConvert::FormClose(TObject*) {
    Transport.Converting = false;
}

void TFormConvert::BtnCancelClick(TObject*) {
    Transport.Converting = false;
    Close();
}
