/*
 * Builds the About box from its generated layout and wraps the named widgets in controls the
 * dialog owns. The link closes the box before opening the local help page.
 */
#include "window/About.h"

#include <QIcon>
#include <filesystem>

#include "engine/global.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/Windows.h"
#include "ui_About.h"
#include "window/main.h"

TFormAbout* FormAbout = nullptr;

// With no executable path the bare page name is returned, a relative path; /opt/app/prog gives
// /opt/app/zembrelapp.html.
std::string HelpPagePath() {
    const std::string program = ExecutablePath();
    if (program.empty()) return kHelpPageName;
    return (std::filesystem::path(program).parent_path() / kHelpPageName).string();
}

// The lookup goes by object name, so setupUi must have run first. components_ owns the wrapper, so
// the returned pointer is valid only as long as the form.
template <typename T>
T* TFormAbout::Bind(const char* name) {
    auto* widget = findChild<QWidget*>(name);
    components_.push_back(std::make_unique<T>(widget));
    return static_cast<T*>(components_.back().get());
}

TFormAbout::TFormAbout(QWidget* parent)
    : VclDialog(parent), ui_(std::make_unique<Ui::TFormAbout>()) {
    ui_->setupUi(this);
    SetSingleBorder();
    setWindowIcon(QIcon(QStringLiteral(":/skin/icon_program_16.png")));
    BindForm();
    ImageAbout = Bind<TImage>("ImageAbout");
    Lab2 = Bind<TLabel>("Lab2");
    LabWWW = Bind<TLabel>("LabWWW");
    LabCR1 = Bind<TLabel>("LabCR1");
    LabCR2 = Bind<TLabel>("LabCR2");
    LabCR3 = Bind<TLabel>("LabCR3");
    BitBtnClose = Bind<TBitBtn>("BitBtnClose");
    FormAbout = this;
    CreateForm();
}

TFormAbout::~TFormAbout() {
    DestroyForm();
    // A box created later may have taken over the global, which must then stay set.
    if (FormAbout == this) FormAbout = nullptr;
}

void TFormAbout::FormShow(TObject*) {
    // The notice line's first label moves left to leave room for the larger text.
    if (Window.ScreenPPI > 96) LabCR1->SetLeft(85);
}

void TFormAbout::LabWWWClick(TObject*) {
    Close();
    // The result is not examined: a page that cannot be opened is not reported.
    const std::string page = HelpPagePath();
    // Without a main window the call gets a null owner.
    ShellExecuteA(Form1 != nullptr ? WindowHandle(Form1) : HWND{}, "open", page.c_str(), nullptr,
                  nullptr, SW_SHOWMAXIMIZED);
}

void TFormAbout::BitBtnCloseClick(TObject*) {
    Close();
}
