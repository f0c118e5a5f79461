// The program: the application object, the forms in their order, and the message loop.
#include <QApplication>
#include <QScreen>
#include <chrono>
#include <csignal>
#include <exception>
#include <thread>

#include "engine/global.h"
#include "library/Files.h"
#include "platform/vcl/CustomForm.h"
#include "platform/vcl/FontMapping.h"
#include "platform/vcl/Forms.h"
#include "window/About.h"
#include "window/Images.h"
#include "window/RecSettings.h"
#include "window/ShowImg.h"
#include "window/convert.h"
#include "window/main.h"

namespace {

// An error that no handler caught is shown in the standard error box, and the program goes on.
class ZembrelApplication : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            HandleException(error);
        }
        return false;
    }
};

}  // namespace

// The skin pictures live in a static library: their resource is registered once, here.
void InitSkinResources() {
    Q_INIT_RESOURCE(skin);
}

int ProgramMain() {
    InitSkinResources();
    Application->SetTitle(kApplicationTitle);

    // The main window first: its creation handler runs before any other form exists.
    auto* form1 = new TForm1();
    auto* formAbout = new TFormAbout();
    auto* formRecSettings = new TFormRecSettings();
    auto* form2 = new TForm2();
    auto* formConvert = new TFormConvert(form1);
    auto* formShowImage = new TFormShowImage();

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        form1->move(desktop.center() - QPoint(form1->width() / 2, form1->height() / 2));
    }
    form1->show();
    // The session's end closes the window through its close query, as a user's close does.
    Application->OnEndSession = [form1] { form1->EndSession(form1); };
    Application->WatchSessionEnd();
    const int status = QApplication::exec();
    Application->OnEndSession = nullptr;

    // The forms go in the reverse order of their creation; the main window's destruction
    // releases the hot keys and the audio library.
    delete formShowImage;
    delete formConvert;
    delete form2;
    delete formRecSettings;
    delete formAbout;
    delete form1;
    ReleaseFilesState();
    ReleaseSharedState();
#ifdef ZEMBREL_EXIT_DELAY_MS
    // A test build waits here, so that a thread still writing into what was just released is
    // caught by the sanitizers instead of racing the process's end.
    std::this_thread::sleep_for(std::chrono::milliseconds(ZEMBREL_EXIT_DELAY_MS));
#endif
    return status;
}

int main(int argc, char** argv) {
    // A write past the file-size limit (RLIMIT_FSIZE) then fails with EFBIG and ends its
    // recording or conversion as a full disk does, instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    UseFontMapping();
    ZembrelApplication app(argc, argv);
    return ProgramMain();
}
