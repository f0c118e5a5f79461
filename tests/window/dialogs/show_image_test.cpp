// The background-image dialog: what it shows at opening, the file dialog, and what its close
// does to the target chart, its picture path and its Show flag; unreadable pictures keep the
// dialog open. The charts' neutral picture is the one the build puts beside the test program.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/pictures.h"
#include "tests/support/system_calls.h"
#include "tests/window/dialogs/fixture.h"

namespace playback_test {
namespace {

namespace fs = std::filesystem;

class ShowImage : public DialogFixture {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        CreateForms();
        pictures = dir / "pictures";
        fs::create_directories(pictures);
        View.Image1 = View.Image2 = "";
        View.Show1 = View.Show2 = false;
        form1->ChartWave->ClearBackImage();
        form1->ChartStream->ClearBackImage();
    }
    // A picture of one colour; its file type follows the name.
    std::string Picture(const std::string& name, QRgb colour, int width = 6, int height = 4) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        const std::string path = pictures / name;
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    }
    std::string Damaged(const std::string& name) {
        const std::string path = pictures / name;
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs("GIF89a and then nothing", f);
        std::fclose(f);
        return path;
    }
    TChart* Chart(bool wave) const { return wave ? form1->ChartWave : form1->ChartStream; }
    // The colour at the middle of the chart's background picture; 0 when it has none.
    static QRgb BackColour(TChart* chart) {
        const QImage& image = chart->BackImage();
        return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
    }
    // Opens the dialog for a chart, runs act inside it and closes it by OK.
    void Open(bool wave, const std::function<void(TFormShowImage*)>& act = nullptr) {
        Window.ImageTargetWave = wave;
        RunModal(
            showImage, [this] { showImage->ShowModal(); },
            [&] {
                if (act) act(showImage);
                if (showImage->isVisible()) Click(showImage->BtnOK);
            });
    }
    void TearDown() override {
        fileDialog.reset();
        DialogFixture::TearDown();
    }
    // The file dialog answers as the user would, beside the fixture's message boxes.
    void AnswerFileDialog(std::function<bool(TOpenDialog&)> answer) {
        fileDialog.reset();
        DialogSystemCalls calls = DialogSystem;
        calls.OpenFile = std::move(answer);
        fileDialog.emplace(DialogSystem, std::move(calls));
    }
    void Pick(const std::string& file) {
        AnswerFileDialog([file](TOpenDialog& d) {
            EXPECT_EQ(d.Filter,
                      "*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf|"
                      "*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf ");
            // A file dialog may leave the process in the picture's folder.
            fs::current_path(fs::path(file).parent_path());
            d.FileName = file;
            return true;
        });
    }
    fs::path pictures;
    std::optional<testsupport::ScopedSystemCalls<DialogSystemCalls>> fileDialog;
};

TEST_F(ShowImage, OpeningShowsTheStoredPictureOnlyWhenItExists) {
    const std::string kept = Picture("kept.bmp", qRgb(10, 20, 30));
    View.Image1 = kept;
    View.Show1 = true;
    View.Image2 = (pictures / "deleted.jpg").string();
    View.Show2 = true;
    Open(true, [&](TFormShowImage* d) {
        EXPECT_EQ(d->Caption(), "Show Waveform Background Image");
        EXPECT_EQ(d->EditFile->Text(), kept);
        EXPECT_EQ(d->SelectedImageFile, kept);
        EXPECT_TRUE(d->ChBoxShow->Checked());
        EXPECT_EQ(d->DefaultImageFile,
                  (fs::path(ExecutablePath()).parent_path() / "Background.gif").string());
    });
    EXPECT_EQ(BackColour(form1->ChartWave), qRgb(10, 20, 30));
    // The stream chart's picture is gone: nothing is shown and, checked, OK changes nothing.
    Open(false, [&](TFormShowImage* d) {
        EXPECT_EQ(d->Caption(), "Show Stream Background Image");
        EXPECT_EQ(d->EditFile->Text(), "");
        EXPECT_EQ(d->SelectedImageFile, "");
        EXPECT_TRUE(d->ChBoxShow->Checked());
    });
    EXPECT_FALSE(form1->ChartStream->HasBackImage());
    EXPECT_EQ(View.Image2, (pictures / "deleted.jpg").string());
    EXPECT_TRUE(View.Show2);
}

TEST_F(ShowImage, OnlyAPickedFileIsLoadedAndTheFolderComesBackAsCurrentDirectory) {
    const std::string typed = Picture("typed.png", qRgb(200, 0, 0));
    const std::string picked = Picture("picked.bmp", qRgb(0, 0, 200));
    for (bool wave : {true, false}) {
        SCOPED_TRACE(wave ? "wave" : "stream");
        // Typed text is not used.
        Open(wave, [&](TFormShowImage* d) {
            static_cast<QLineEdit*>(d->EditFile->Widget())->setText(QString::fromStdString(typed));
            d->ChBoxShow->SetChecked(true);
        });
        EXPECT_FALSE(Chart(wave)->HasBackImage());
        EXPECT_FALSE(wave ? View.Show1 : View.Show2);
        // A cancelled file dialog changes nothing either.
        AnswerFileDialog([](TOpenDialog&) { return false; });
        Open(wave, [&](TFormShowImage* d) {
            Click(d->BtnDialog);
            EXPECT_EQ(d->SelectedImageFile, "");
            d->ChBoxShow->SetChecked(true);
        });
        EXPECT_FALSE(Chart(wave)->HasBackImage());
        Pick(picked);
        Open(wave, [&](TFormShowImage* d) {
            Click(d->BtnDialog);
            EXPECT_EQ(d->EditFile->Text(), picked);
            EXPECT_EQ(fs::current_path(), folder);
            d->ChBoxShow->SetChecked(true);
        });
        EXPECT_EQ(BackColour(Chart(wave)), qRgb(0, 0, 200));
        EXPECT_EQ(wave ? View.Image1 : View.Image2, picked);
        EXPECT_TRUE(wave ? View.Show1 : View.Show2);
        // A picked file with the box left unchecked is not taken.
        Pick(typed);
        Open(wave, [&](TFormShowImage* d) {
            Click(d->BtnDialog);
            d->ChBoxShow->SetChecked(true);
            d->ChBoxShow->SetChecked(false);
            d->DefaultImageFile = (pictures / "none.gif").string();
        });
        EXPECT_EQ(wave ? View.Image1 : View.Image2, picked);
    }
    // The other chart was left alone by each opening.
    EXPECT_EQ(BackColour(form1->ChartStream), BackColour(form1->ChartWave));
}

TEST_F(ShowImage, UncheckingShowsTheNeutralPictureOrWithoutItTheChartsOwnBackground) {
    const std::string shown = Picture("shown.bmp", qRgb(0, 160, 0));
    const QImage neutral(QString::fromStdString(
        (fs::path(ExecutablePath()).parent_path() / "Background.gif").string()));
    ASSERT_FALSE(neutral.isNull());
    struct Case {
        bool wave;
        bool neutralPresent;
    };
    for (const Case c :
         {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(std::string(c.wave ? "wave" : "stream") +
                     (c.neutralPresent ? " with" : " without") + " Background.gif");
        (c.wave ? View.Image1 : View.Image2) = shown;
        (c.wave ? View.Show1 : View.Show2) = true;
        Chart(c.wave)->LoadBackImage(shown);
        Open(c.wave, [&](TFormShowImage* d) {
            d->ChBoxShow->SetChecked(false);
            if (!c.neutralPresent) d->DefaultImageFile = (pictures / "missing.gif").string();
        });
        EXPECT_FALSE(c.wave ? View.Show1 : View.Show2);
        EXPECT_EQ(c.wave ? View.Image1 : View.Image2, shown);
        if (c.neutralPresent) {
            EXPECT_EQ(BackColour(Chart(c.wave)),
                      neutral.pixel(neutral.width() / 2, neutral.height() / 2));
        } else {
            EXPECT_FALSE(Chart(c.wave)->HasBackImage());
        }
    }
    // Unchecked while the flag is already clear: nothing is loaded.
    form1->ChartWave->ClearBackImage();
    Open(true, [](TFormShowImage* d) { EXPECT_FALSE(d->ChBoxShow->Checked()); });
    EXPECT_FALSE(form1->ChartWave->HasBackImage());
}

TEST_F(ShowImage, UnreadablePictureIsReportedByNameAndTheDialogStaysOpen) {
    const std::string kept = Picture("kept.png", qRgb(1, 2, 3));
    View.Image2 = kept;
    View.Show2 = true;
    const std::string damaged = Damaged("damaged.gif");
    const std::string metafile = pictures / "drawing.wmf";
    std::fclose(std::fopen(metafile.c_str(), "wb"));
    std::vector<std::string> unreadable = {damaged, metafile};
    // Cut short: Qt's JPEG and GIF readers would give the part they decoded, its lower part empty.
    for (const char* format : {"JPEG", "PNG", "GIF"}) {
        unreadable.push_back((pictures / (std::string("cut.") + format)).string());
        testsupport::WritePicture(unreadable.back(), testsupport::PictureFile(format, 64, 48),
                                  2.0 / 3);
    }
    for (const std::string& bad : unreadable) {
        SCOPED_TRACE(bad);
        form1->ChartStream->LoadBackImage(kept);
        Pick(bad);
        messages.clear();
        Open(false, [&](TFormShowImage* d) {
            Click(d->BtnDialog);
            Click(d->BtnOK);
            EXPECT_TRUE(d->isVisible());
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find(bad), std::string::npos) << messages[0];
            EXPECT_EQ(BackColour(form1->ChartStream), qRgb(1, 2, 3));
            EXPECT_EQ(View.Image2, kept);
            EXPECT_TRUE(View.Show2);
            // The close box does the same.
            d->close();
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(messages.size(), 2u);
            // Unchecked, the dialog closes: the neutral picture comes in.
            d->ChBoxShow->SetChecked(false);
            Click(d->BtnOK);
            EXPECT_FALSE(d->isVisible());
        });
        EXPECT_FALSE(View.Show2);
        EXPECT_EQ(View.Image2, kept);
        View.Show2 = true;
    }
    // A damaged neutral picture is reported the same way.
    messages.clear();
    Open(false, [&](TFormShowImage* d) {
        d->ChBoxShow->SetChecked(false);
        d->DefaultImageFile = damaged;
        Click(d->BtnOK);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(messages.size(), 1u);
        EXPECT_TRUE(View.Show2);
        d->ChBoxShow->SetChecked(true);
    });
    EXPECT_TRUE(View.Show2);
}

TEST_F(ShowImage, NeutralPictureIsDrawnInTheChartsOwnGradient) {
    const QImage neutral(QString::fromStdString(
        (fs::path(ExecutablePath()).parent_path() / "Background.gif").string()));
    ASSERT_FALSE(neutral.isNull());
    const TChartGradient& g = form1->ChartStream->Gradient();
    EXPECT_EQ(FromQColor(neutral.pixelColor(0, 0)), g.StartColor());
    EXPECT_EQ(FromQColor(neutral.pixelColor(neutral.width() - 1, neutral.height() - 1)),
              g.EndColor());
}

}  // namespace
}  // namespace playback_test
