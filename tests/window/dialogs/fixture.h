// The main window offscreen with the three dialogs made in the program's order, on the virtual
// capture device; a dialog is shown modally by the test, which acts inside it and then closes it.
#pragma once

#include <QPushButton>
#include <QTimer>
#include <functional>

#include "platform/vcl/SysUtils.h"
#include "tests/window/playback/fixture.h"
#include "window/About.h"
#include "window/RecSettings.h"
#include "window/ShowImg.h"

namespace playback_test {

class DialogFixture : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        AddDevice();
    }
    void TearDown() override {
        delete showImage;
        delete recSettings;
        delete about;
        showImage = nullptr;
        recSettings = nullptr;
        about = nullptr;
        WindowFixture::TearDown();
    }
    // TForm1, TFormAbout, TFormRecSettings, TForm2, TFormShowImage.
    void CreateForms() {
        form1 = new TForm1();
        about = new TFormAbout();
        recSettings = new TFormRecSettings();
        form2 = new TForm2();
        showImage = new TFormShowImage();
        form1->TimerRec->SetEnabled(false);
        form1->TimerStatus->SetEnabled(false);
    }

    // Shows the dialog modally (show runs it); inside, act runs once the dialog is up. The test
    // closes the dialog from act; a dialog left open is closed by its close box afterwards.
    static void RunModal(VclDialog* dialog, const std::function<void()>& show,
                         const std::function<void()>& act) {
        bool acted = false;
        QTimer::singleShot(0, dialog, [&] {
            acted = true;
            EXPECT_TRUE(dialog->isVisible());
            if (act) act();
            if (dialog->isVisible()) dialog->close();
        });
        show();
        EXPECT_TRUE(acted);
    }
    static void Click(TButton* button) { static_cast<QPushButton*>(button->Widget())->click(); }

    TFormAbout* about = nullptr;
    TFormRecSettings* recSettings = nullptr;
    TFormShowImage* showImage = nullptr;
};

}  // namespace playback_test
