// The file commands on CurrentFile in the whole window offscreen, each in a scratch recordings
// folder: the rename with its input box and replace question (cancel, unchanged, onto another
// file, a case-only rename, a link to the same file, links that would lead to themselves, a
// hidden name, a name that is not valid UTF-8, a folder in the name, failures), the delete (No,
// Yes while playing, a failure), and the conversion to MP3 with its dialog (the extension test,
// an existing target, cancel by the button and by the close box, the labels, the encoder in
// use, and the main window closing while it runs); a paused playback that a command stops, and
// a recording started by F5 inside each box of the three.
#include <QInputDialog>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <fstream>
#include <optional>

#include "tests/support/mp3.h"
#include "tests/support/recording_child.h"
#include "tests/window/playback/fixture.h"
#include "window/FileCommands.h"
#include "window/Transport.h"
#include "window/convert.h"

namespace playback_test {
namespace {

namespace fs = std::filesystem;

class FileCommands : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // The fixture's guard puts the dialogs back after the test.
        DialogSystem.Message = [this](const MessageBoxCall& call) {
            messages.push_back(call.text);
            if ((call.buttons & mbYes) == 0) return mrOk;
            questions.push_back(call.text);
            if (onQuestion) onQuestion();
            if (answers.empty()) return mrNo;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        };
        DialogSystem.InputBox = [this](const InputBoxCall& call) {
            inputs.push_back(call);
            return typed ? *typed : call.text;
        };
        AddDevice();
    }
    void TearDown() override {
        Application->OnProcessMessages = nullptr;
        FileCommandsSystem = FileCommandsSystemCalls{};
        delete formConvert;
        formConvert = nullptr;
        WindowFixture::TearDown();
    }

    // The forms in the program's order.
    void Start() {
        Create();
        formConvert = new TFormConvert(form1);
        ASSERT_EQ(fs::current_path(), folder);
    }
    // WAV recordings, 100 ms a buffer of 17640 bytes.
    static void RecordWav() {
        Settings.Wav = true;
        Settings.MP3 = false;
        Settings.SamplesPerSecond = 44100;
        Settings.BitsPerSample = 16;
        Settings.Channels = 2;
    }
    std::vector<std::string> Listed() const {
        std::vector<std::string> names;
        for (int i = 1; i <= FileList.FileCount; ++i) names.push_back(FileList.FileNames[i]);
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const fs::path& p, const std::string& bytes) {
        testbass::WriteBytes(p, bytes);
    }
    // The seconds of sound a WAV file's header counts; -1 without a file.
    static double RecordedSeconds(const fs::path& p) {
        const std::string bytes = Read(p);
        if (bytes.size() < 44) return -1;
        auto le32 = [&](std::size_t at) {
            std::uint32_t v = 0;
            for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<std::uint8_t>(bytes[at + k]);
            return v;
        };
        return static_cast<double>(le32(40)) / le32(28);
    }
    // F9 after two seconds of recording.
    void RecordTwoSecondsAndStop() {
        RecTicks(20);
        DispatchHotKey(kHotKeyStop);
    }

    std::deque<int> answers;
    std::vector<std::string> questions;
    std::function<void()> onQuestion;  // runs inside each question, before its answer
    std::vector<InputBoxCall> inputs;
    std::optional<std::string> typed;  // the input box's answer; none: Cancel
    TFormConvert* formConvert = nullptr;
};

using Names = std::vector<std::string>;

// --- Rename ---

TEST_F(FileCommands, RenameThatChangesNothingRenamesNothingButHasStoppedThePlayback) {
    WriteWav("take.wav", 44100, 2, 16, 4410);
    Start();
    const std::optional<std::string> answers[] = {std::nullopt, "take", ""};
    for (const auto& answer : answers) {
        Selection.CurrentFile = "take.wav";
        PlayCurrentFile();
        ASSERT_TRUE(Transport.Playing);
        typed = answer;
        RenameCurrentFile();
        EXPECT_FALSE(Transport.Playing) << answer.value_or("cancel");
        EXPECT_EQ(Selection.CurrentFile, "take.wav");
        EXPECT_EQ(Listed(), Names{"take.wav"});
        EXPECT_TRUE(questions.empty());
    }
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0].caption, "重命名文件");
    EXPECT_EQ(inputs[0].prompt, "");
    EXPECT_EQ(inputs[0].text, "take");
}

TEST_F(FileCommands, RenameOntoAnotherFileReplacesItOnlyAfterYes) {
    WriteWav("a.wav", 44100, 2, 16, 4410);
    const std::string a = Read(folder / "a.wav");
    Write(folder / "b.wav", std::string(100, 'b'));
    Start();
    typed = "b";
    for (int answer : {mrNo, mrYes}) {
        answers = {answer};
        Selection.CurrentFile = "a.wav";
        RenameCurrentFile();
        ASSERT_EQ(questions.size(), answer == mrNo ? 1u : 2u);
        EXPECT_EQ(questions.back(), "b 已存在.\rDo you want to replace it?");
    }
    EXPECT_EQ(Selection.CurrentFile, "b.wav");
    EXPECT_FALSE(fs::exists(folder / "a.wav"));
    EXPECT_EQ(Read(folder / "b.wav"), a);
    EXPECT_EQ(Listed(), Names{"b.wav"});
}

TEST_F(FileCommands, RenameOfTheSameFileUnderAnotherNameAsksNothingAndLosesNothing) {
    WriteWav("take.wav", 44100, 2, 16, 4410);
    const std::string take = Read(folder / "take.wav");
    fs::create_symlink("take.wav", folder / "alias.wav");
    Start();
    struct Case {
        const char* from;
        const char* typed;
        const char* to;
    };
    // Another letter case; then a name that is a link to the file itself.
    const Case cases[] = {{"take.wav", "Take", "Take.wav"}, {"Take.wav", "alias", "alias.wav"}};
    for (const Case& c : cases) {
        Selection.CurrentFile = c.from;
        typed = c.typed;
        RenameCurrentFile();
        EXPECT_TRUE(questions.empty()) << c.to;
        EXPECT_EQ(Selection.CurrentFile, c.to);
        EXPECT_FALSE(fs::exists(folder / c.from)) << c.from;
        EXPECT_EQ(Read(folder / c.to), take) << c.to;
    }
    EXPECT_FALSE(fs::is_symlink(folder / "alias.wav"));
    EXPECT_EQ(Listed(), Names{"alias.wav"});
}

// A link renamed to a name under which it would lead to itself is refused: onto the file it
// leads to, onto a link on its way there, and into another folder under the name it holds. Onto
// another file it is renamed as any file is.
TEST_F(FileCommands, ALinkIsNeverRenamedToANameUnderWhichItWouldLeadToItself) {
    WriteWav("real.wav", 44100, 2, 16, 4410);
    const std::string real = Read(folder / "real.wav");
    fs::create_symlink("real.wav", folder / "alias.wav");
    fs::create_symlink("real.wav", folder / "mid.wav");
    fs::create_symlink("mid.wav", folder / "far.wav");
    fs::create_directory(folder / "kept");
    Start();
    struct Case {
        const char* from;
        const char* typed;
        const char* to;
    };
    const Case cases[] = {
        {"alias.wav", "real", "real.wav"},
        {"far.wav", "mid", "mid.wav"},
        {"alias.wav", "kept/real", "kept/real.wav"},
    };
    for (const Case& c : cases) {
        messages.clear();
        Selection.CurrentFile = c.from;
        typed = c.typed;
        RenameCurrentFile();
        ASSERT_EQ(messages.size(), 1u) << c.typed;
        EXPECT_EQ(messages[0], std::string("The file ") + c.from + " cannot be renamed to " + c.to +
                                   ": it is a link, and under that name it would be a link to "
                                   "itself.");
        EXPECT_TRUE(questions.empty());
        EXPECT_EQ(Selection.CurrentFile, c.from);
        EXPECT_TRUE(fs::is_symlink(folder / c.from)) << c.from;
    }
    EXPECT_FALSE(fs::is_symlink(folder / "real.wav"));
    EXPECT_EQ(Read(folder / "real.wav"), real);
    EXPECT_EQ(fs::read_symlink(folder / "mid.wav"), "real.wav");
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "kept" / "real.wav")));
    EXPECT_EQ(Read(folder / "far.wav"), real);

    // Onto another file: asked, and after Yes that file is the link; the file it leads to stays.
    Write(folder / "other.wav", std::string(100, 'o'));
    typed = "other";
    for (int answer : {mrNo, mrYes}) {
        answers = {answer};
        Selection.CurrentFile = "alias.wav";
        RenameCurrentFile();
        ASSERT_EQ(questions.size(), answer == mrNo ? 1u : 2u);
        EXPECT_EQ(questions.back(), "other 已存在.\rDo you want to replace it?");
    }
    EXPECT_EQ(Selection.CurrentFile, "other.wav");
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "alias.wav")));
    EXPECT_EQ(fs::read_symlink(folder / "other.wav"), "real.wav");
    EXPECT_EQ(Read(folder / "real.wav"), real);
    EXPECT_EQ(Listed(), (Names{"far.wav", "mid.wav", "other.wav", "real.wav"}));
}

// The scan skips dot files: a name that makes one would take the file out of the list for good.
TEST_F(FileCommands, ANameThatBeginsWithADotIsRefusedWithTheReason) {
    WriteWav("take.wav", 44100, 2, 16, 4410);
    fs::create_directory(folder / "kept");
    Start();
    struct Case {
        const char* typed;
        const char* to;
    };
    const Case cases[] = {{".hidden", ".hidden.wav"}, {"..", "...wav"}, {"kept/", "kept/.wav"}};
    for (const Case& c : cases) {
        messages.clear();
        Selection.CurrentFile = "take.wav";
        typed = c.typed;
        RenameCurrentFile();
        ASSERT_EQ(messages.size(), 1u) << c.typed;
        EXPECT_EQ(messages[0], std::string("The file take.wav cannot be renamed to ") + c.to +
                                   ": a name that begins with a dot makes the file hidden, and "
                                   "the list would no longer show it.");
        EXPECT_EQ(Selection.CurrentFile, "take.wav");
    }
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(Listed(), Names{"take.wav"});
    EXPECT_EQ(fs::directory_iterator(folder / "kept"), fs::directory_iterator());
}

// Names as the folder holds them, bytes that are not UTF-8 included, in the real input box: left
// as shown (with replacement characters) they rename nothing and replace nothing.
TEST_F(FileCommands, AnUnchangedNameThatIsNotUtf8RenamesNothing) {
    const std::string first = "x\xe8", second = "x\xe9";
    WriteWav(first + ".wav", 44100, 2, 16, 4 * 4410);
    WriteWav(second + ".wav", 44100, 2, 16, 6 * 4410);
    const std::string firstBytes = Read(folder / (first + ".wav"));
    const std::string secondBytes = Read(folder / (second + ".wav"));
    Start();
    DialogSystem.InputBox = nullptr;
    // Answers the real box: OK with the field as shown, or with the text typed. The timer is the
    // test's own, so that no answer is left behind for another test.
    std::optional<QString> edit;
    QString shown;
    QTimer answering;
    answering.setSingleShot(true);
    QObject::connect(&answering, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->textValue();
        if (edit) box->setTextValue(*edit);
        box->accept();
    });
    auto answer = [&] { answering.start(0); };
    for (const std::string& name : {first, second}) {
        Selection.CurrentFile = name + ".wav";
        answer();
        RenameCurrentFile();
        EXPECT_EQ(shown, QString::fromUtf8("x\uFFFD"));
        EXPECT_EQ(Selection.CurrentFile, name + ".wav");
    }
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Listed(), (Names{first + ".wav", second + ".wav"}));
    EXPECT_EQ(Read(folder / (first + ".wav")), firstBytes);
    EXPECT_EQ(Read(folder / (second + ".wav")), secondBytes);

    // A name typed over it is the name given.
    edit = QString::fromUtf8("y\u00e9");
    Selection.CurrentFile = first + ".wav";
    answer();
    RenameCurrentFile();
    EXPECT_EQ(Selection.CurrentFile, "y\xc3\xa9.wav");
    EXPECT_EQ(Read(folder / "y\xc3\xa9.wav"), firstBytes);
}

TEST_F(FileCommands, RenameWithAFolderInTheNameMovesTheFileOutOfTheList) {
    WriteWav("take.wav", 44100, 2, 16, 4410);
    fs::create_directory(folder / "kept");
    Start();
    Selection.CurrentFile = "take.wav";
    typed = "kept/take";
    RenameCurrentFile();
    EXPECT_TRUE(fs::exists(folder / "kept" / "take.wav"));
    EXPECT_EQ(Selection.CurrentFile, "kept/take.wav");
    EXPECT_EQ(Listed(), Names{});
}

TEST_F(FileCommands, AFailedRenameSaysWhyKeepsEveryFileAndTheCurrentFile) {
    WriteWav("a.wav", 44100, 2, 16, 4410);
    Write(folder / "b.wav", std::string(100, 'b'));
    Start();
    // A folder that does not exist: the system's own failure.
    Selection.CurrentFile = "a.wav";
    typed = "missing/a";
    RenameCurrentFile();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "The file a.wav cannot be renamed to missing/a.wav: No such file or directory.");
    EXPECT_EQ(Selection.CurrentFile, "a.wav");

    // Onto another file, after Yes, when the rename fails: that file is still there.
    FileCommandsSystem.Rename = [](const std::string&, const std::string&) { return EIO; };
    typed = "b";
    answers = {mrYes};
    RenameCurrentFile();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_NE(messages[2].find("Input/output error"), std::string::npos) << messages[2];
    EXPECT_EQ(Read(folder / "b.wav"), std::string(100, 'b'));
    EXPECT_EQ(Selection.CurrentFile, "a.wav");
    EXPECT_EQ(Listed(), (Names{"a.wav", "b.wav"}));
}

// --- Delete ---

TEST_F(FileCommands, DeleteAsksFirstAndStopsThePlaybackOnlyAfterYes) {
    WriteWav("a.wav", 44100, 2, 16, 44100);
    WriteWav("b.wav", 44100, 2, 16, 4410);
    Start();
    Play("a.wav");
    ASSERT_TRUE(Transport.Playing);
    answers = {mrNo};
    DeleteCurrentFile();
    EXPECT_TRUE(Transport.Playing);
    EXPECT_TRUE(fs::exists(folder / "a.wav"));

    // A full path is asked about by its file name.
    Selection.CurrentFile = (folder / "a.wav").string();
    answers = {mrYes};
    DeleteCurrentFile();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1], "Are you sure you want to delete a.wav?");
    EXPECT_FALSE(Transport.Playing);
    EXPECT_FALSE(fs::exists(folder / "a.wav"));
    EXPECT_EQ(Selection.CurrentFile, "");
    EXPECT_EQ(Listed(), Names{"b.wav"});

    // No file at CurrentFile: nothing is asked.
    Selection.CurrentFile = "a.wav";
    DeleteCurrentFile();
    EXPECT_EQ(questions.size(), 2u);
}

TEST_F(FileCommands, AFailedDeleteSaysWhyAndKeepsTheCurrentFile) {
    WriteWav("a.wav", 44100, 2, 16, 4410);
    Start();
    FileCommandsSystem.Delete = [](const std::string&) { return EPERM; };
    Selection.CurrentFile = "a.wav";
    answers = {mrYes};
    DeleteCurrentFile();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "The file a.wav cannot be deleted: Operation not permitted.");
    EXPECT_EQ(Selection.CurrentFile, "a.wav");
    EXPECT_EQ(Listed(), Names{"a.wav"});
}

// --- Convert ---

class Convert : public FileCommands {
  protected:
    // Acts once, on the given call of ProcessMessages during the conversion.
    void OnChunk(int call, std::function<void()> act) {
        Application->OnProcessMessages = [this, call, act, n = 0]() mutable {
            if (Transport.Converting && FormConvert->isVisible() && shownSource.empty()) {
                shownSource = FormConvert->LabSource->Caption();
                shownTarget = FormConvert->LabTarget->Caption();
                gridEnabledDuring = form1->SGridFiles->Enabled();
                dialogOffCentre =
                    FormConvert->frameGeometry().center() - form1->frameGeometry().center();
                dialogModal = FormConvert->isModal() || QApplication::activeModalWidget();
            }
            if (++n == call) act();
        };
    }
    std::string shownSource, shownTarget;
    bool gridEnabledDuring = true;
    QPoint dialogOffCentre{1000, 1000};
    bool dialogModal = true;
};

TEST_F(Convert, AWavFileInAnyLetterCaseBecomesAnMp3OfItsLength) {
    WriteWav("one.wav", 44100, 2, 16, 44100);
    WriteWav("two.WAV", 22050, 1, 16, 44100);
    Write(folder / "three.mp3", std::string(100, 'x'));
    Start();
    OnChunk(-1, [] {});
    for (const char* file : {"three.mp3", "notes.txt", "one"}) {
        Selection.CurrentFile = file;
        ConvertCurrentFile();
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Listed(), (Names{"one.wav", "three.mp3", "two.WAV"}));

    struct Case {
        const char* file;
        const char* mp3;
        double seconds;
    };
    for (const Case& c : {Case{"one.wav", "one.mp3", 1.0}, Case{"two.WAV", "two.mp3", 2.0}}) {
        shownSource.clear();
        gridEnabledDuring = true;
        Selection.CurrentFile = c.file;
        ConvertCurrentFile();
        EXPECT_EQ(shownSource, std::string("来源: ") + c.file);
        EXPECT_EQ(shownTarget, std::string("目标:  ") + c.mp3);
        EXPECT_FALSE(gridEnabledDuring);
        EXPECT_LE(dialogOffCentre.manhattanLength(), 2) << "centred on the main window";
        EXPECT_FALSE(dialogModal);
        EXPECT_TRUE(FormConvert->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(FormConvert->size(), QSize(321, 139));
        EXPECT_TRUE(form1->SGridFiles->Enabled());
        EXPECT_FALSE(FormConvert->isVisible());
        EXPECT_FALSE(Transport.Converting);
        const auto decoded = testmp3::Decode(testmp3::ReadFile(folder / c.mp3));
        ASSERT_TRUE(decoded.ok) << decoded.error;
        // The encoder adds its delay and pads the last frame.
        EXPECT_NEAR(static_cast<double>(decoded.Frames()) / decoded.rate, c.seconds, 0.1);
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(Listed(), (Names{"one.mp3", "one.wav", "three.mp3", "two.WAV", "two.mp3"}));
}

TEST_F(Convert, AnExistingTargetIsReplacedOnlyAfterYesAndNoShowsNoDialog) {
    WriteWav("take.wav", 44100, 2, 16, 44100);
    Write(folder / "take.mp3", std::string(100, 'o'));
    Start();
    int shown = 0;
    QObject::connect(FormConvert, &VclDialog::shown, FormConvert, [&] { ++shown; });
    Selection.CurrentFile = "take.wav";
    answers = {mrNo};
    ConvertCurrentFile();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "take.mp3 already exists.\rDo you want to overwrite it?");
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(Read(folder / "take.mp3"), std::string(100, 'o'));

    answers = {mrYes};
    ConvertCurrentFile();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(testmp3::Decode(testmp3::ReadFile(folder / "take.mp3")).ok);
}

TEST_F(Convert, CancelByTheButtonOrTheCloseBoxLeavesNoMp3) {
    WriteWav("take.wav", 44100, 2, 16, 441000);
    Start();
    const std::function<void()> cancels[] = {
        [] { qobject_cast<QPushButton*>(FormConvert->BtnCancel->Widget())->click(); },
        [] { FormConvert->close(); },
    };
    for (const auto& cancel : cancels) {
        int chunks = 0;
        OnChunk(5, cancel);
        const auto counting = Application->OnProcessMessages;
        Application->OnProcessMessages = [&] {
            ++chunks;
            counting();
        };
        Selection.CurrentFile = "take.wav";
        ConvertCurrentFile();
        EXPECT_GE(chunks, 5);
        EXPECT_LT(chunks, 12) << "the conversion stops after the chunk in hand";
        EXPECT_FALSE(fs::exists(folder / "take.mp3"));
        EXPECT_EQ(Listed(), Names{"take.wav"});
        EXPECT_FALSE(FormConvert->isVisible());
        EXPECT_TRUE(form1->SGridFiles->Enabled());
        EXPECT_FALSE(Transport.Converting);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(Convert, NothingIsDeletedOrStartedWhileTheEncoderIsInUse) {
    WriteWav("take.wav", 44100, 2, 16, 441000);
    WriteWav("other.wav", 44100, 2, 16, 4410);
    Write(folder / "other.mp3", std::string(100, 'o'));
    Start();
    // An MP3 recording holds the encoder: no question, no delete, no dialog.
    Mp3Encoder.LameUser = Mp3EncoderUser::Recording;
    Selection.CurrentFile = "other.wav";
    ConvertCurrentFile();
    Mp3Encoder.LameUser = Mp3EncoderUser::None;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], kBusyRecording);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(Read(folder / "other.mp3"), std::string(100, 'o'));
    messages.clear();

    // During a conversion: the File menu's convert item and an MP3 recording by F5 are refused.
    Settings.Wav = false;
    Settings.MP3 = true;
    OnChunk(3, [this] {
        Selection.CurrentFile = "other.wav";
        form1->menuWav2MP3Click();
        Selection.CurrentFile = "take.wav";
        form1->WMHotKey(kHotKeyRecord, 0);
    });
    Selection.CurrentFile = "take.wav";
    ConvertCurrentFile();
    EXPECT_EQ(messages, (std::vector<std::string>{
                            kBusyConvertingAgain,
                            "A file is being converted to MP3. The MP3 recording can start when "
                            "the conversion has finished."}));
    EXPECT_FALSE(Transport.Recording);
    EXPECT_EQ(Read(folder / "other.mp3"), std::string(100, 'o'));
    const auto decoded = testmp3::Decode(testmp3::ReadFile(folder / "take.mp3"));
    ASSERT_TRUE(decoded.ok);
    EXPECT_NEAR(static_cast<double>(decoded.Frames()) / decoded.rate, 10.0, 0.06);
}

TEST_F(Convert, ClosingTheWindowOrExitingDuringAConversionCancelsItAndSavesTheSettings) {
    WriteWav("take.wav", 44100, 2, 16, 441000);
    Start();
    const fs::path ini = dir / "zembrelapp.INI";
    const std::function<void()> exits[] = {
        [this] { form1->close(); },
        [this] { form1->menuExitClick(); },
    };
    for (const auto& exit : exits) {
        fs::remove(ini);
        OnChunk(4, exit);
        Selection.CurrentFile = "take.wav";
        ConvertCurrentFile();
        EXPECT_FALSE(fs::exists(folder / "take.mp3"));
        EXPECT_FALSE(Transport.Converting);
        EXPECT_FALSE(FormConvert->isVisible());
        EXPECT_TRUE(fs::exists(ini)) << "the settings were saved";
        EXPECT_TRUE(messages.empty());
    }
}

// --- A recording's file ---

// Another copy of the program records into record001.wav (still its 44-byte header) and
// record002.mp3 (still empty): the list shows both, and no command touches them, whatever the
// answers to its boxes.
TEST_F(FileCommands, NoCommandTouchesTheFilesThatAnotherCopyRecords) {
    WriteWav("a.wav", 44100, 2, 16, 4410);
    WriteWav("record002.wav", 44100, 2, 16, 4410);
    const std::string a = Read(folder / "a.wav");
    const std::string wav2 = Read(folder / "record002.wav");
    testsupport::OtherRecording wav((folder / "record001.wav").string());
    testsupport::OtherRecording mp3((folder / "record002.mp3").string());
    ASSERT_TRUE(wav.Started());
    ASSERT_TRUE(mp3.Started());
    Start();
    EXPECT_EQ(Listed(), (Names{"a.wav", "record001.wav", "record002.mp3", "record002.wav"}));
    struct Case {
        const char* file;
        const char* typed;
        void (*command)();
        const char* message;
    } cases[] = {
        {"record001.wav", "x", RenameCurrentFile,
         "The file record001.wav is being recorded and cannot be renamed."},
        {"record001.wav", nullptr, DeleteCurrentFile,
         "The file record001.wav is being recorded and cannot be deleted."},
        {"record001.wav", nullptr, ConvertCurrentFile,
         "The file record001.wav is being recorded and cannot be converted."},
        {"a.wav", "record001", RenameCurrentFile,
         "The file record001.wav is being recorded and cannot be replaced."},
        {"record002.wav", nullptr, ConvertCurrentFile,
         "The file record002.mp3 is being recorded and cannot be overwritten."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.message);
        messages.clear();
        answers = {mrYes, mrYes};
        Selection.CurrentFile = c.file;
        typed = c.typed != nullptr ? std::optional<std::string>(c.typed) : std::nullopt;
        c.command();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), c.message);
        EXPECT_EQ(Selection.CurrentFile, c.file);
        EXPECT_EQ(fs::file_size(folder / "record001.wav"), 44u);
        EXPECT_EQ(fs::file_size(folder / "record002.mp3"), 0u);
        EXPECT_EQ(Read(folder / "a.wav"), a);
        EXPECT_EQ(Read(folder / "record002.wav"), wav2);
        EXPECT_FALSE(fs::exists(folder / "x.wav"));
        EXPECT_FALSE(fs::exists(folder / "record001.mp3"));
    }
}

// This copy's own recording, with CurrentFile naming its file as the recording leaves it (the
// File menu's commands run at once).
TEST_F(FileCommands, NoCommandTouchesTheFileOfThisCopysRunningRecording) {
    Start();
    RecordWav();
    StartRecording();
    ASSERT_TRUE(Transport.Recording);
    const std::string recording = Selection.CurrentFile;
    RecTicks(5);
    typed = "x";
    answers = {mrYes, mrYes, mrYes};
    const std::pair<void (*)(), const char*> commands[] = {{RenameCurrentFile, "renamed"},
                                                           {DeleteCurrentFile, "deleted"},
                                                           {ConvertCurrentFile, "converted"}};
    for (const auto& [command, action] : commands) {
        SCOPED_TRACE(action);
        messages.clear();
        command();
        EXPECT_EQ(messages,
                  std::vector<std::string>{"The file " + recording +
                                           " is being recorded and cannot be " + action + "."});
        EXPECT_EQ(Selection.CurrentFile, recording);
        EXPECT_TRUE(fs::exists(recording));
    }
    EXPECT_TRUE(questions.empty());
    RecTicks(20);
    StopRecording();
    EXPECT_EQ(fs::file_size(recording), 44u + 25 * 17640);
    EXPECT_FALSE(fs::exists(folder / "x.wav"));
    EXPECT_FALSE(fs::exists(folder / "record001.mp3"));
}

// F5 inside the rename box, and then the recording's new name typed: the question comes, and
// Yes replaces nothing.
TEST_F(FileCommands, ARecordingStartedInsideTheRenameBoxIsNotReplacedByTheRename) {
    WriteWav("a.wav", 44100, 2, 16, 4410);
    const std::string a = Read(folder / "a.wav");
    Start();
    RecordWav();
    DialogSystem.InputBox = [](const InputBoxCall&) {
        StartRecording();
        return std::string("record001");
    };
    Selection.CurrentFile = "a.wav";
    answers = {mrYes};
    RenameCurrentFile();
    ASSERT_TRUE(Transport.Recording);
    EXPECT_EQ(questions, std::vector<std::string>{"record001 已存在.\rDo you want to replace it?"});
    EXPECT_EQ(messages.back(), "The file record001.wav is being recorded and cannot be replaced.");
    EXPECT_EQ(Read(folder / "a.wav"), a);
    RecTicks(5);
    StopRecording();
    EXPECT_EQ(fs::file_size(folder / "record001.wav"), 44u + 5 * 17640);
}

// --- The commands and the transport ---

// A paused playback that a command stops is over, pause and all, as after the stop button: the
// status, F7 and the volume thumb are those of monitoring, and the next recording records.
TEST_F(FileCommands, APausedPlaybackStoppedByACommandLeavesNoPauseBehind) {
    Start();
    RecordWav();
    struct Case {
        const char* command;
        std::optional<std::string> typed;  // the rename's answer; none: Cancel
        std::function<void()> run;
    };
    const Case cases[] = {
        {"delete", std::nullopt, [] { DeleteCurrentFile(); }},
        {"rename", "renamed", [] { RenameCurrentFile(); }},
        {"rename cancelled", std::nullopt, [] { RenameCurrentFile(); }},
    };
    for (const Case& c : cases) {
        WriteWav("take.wav", 44100, 2, 16, 44100);
        fs::remove(folder / "renamed.wav");
        Play("take.wav");
        DispatchHotKey(kHotKeyPause);
        ASSERT_TRUE(Transport.Paused);
        typed = c.typed;
        answers = {mrYes};
        c.run();
        EXPECT_FALSE(Transport.Playing) << c.command;
        EXPECT_FALSE(Transport.Paused) << c.command;
        UpdateStatus();
        EXPECT_EQ(Window.StatusText, "Monitoring") << c.command;
        EXPECT_TRUE(SamePicture(form1->ImageVol, form2->ImageHRec1)) << c.command;

        DispatchHotKey(kHotKeyRecord);
        ASSERT_TRUE(Transport.Recording) << c.command;
        const std::string file = Selection.CurrentFile;
        RecordTwoSecondsAndStop();
        EXPECT_NEAR(RecordedSeconds(file), 2.0, 0.15) << c.command;
        fs::remove(file);
    }
    EXPECT_EQ(messages, questions);
}

// F5 inside a box of a command: the recording starts, keeps CurrentFile and its file, and the
// command goes on with the file it was given.
TEST_F(Convert, ARecordingStartedInsideABoxOfACommandKeepsItsFile) {
    enum class Box { RenameInput, RenameReplace, Delete, ConvertOverwrite };
    struct Case {
        const char* name;
        Box box;
    };
    const Case cases[] = {{"rename input", Box::RenameInput},
                          {"rename replace", Box::RenameReplace},
                          {"delete", Box::Delete},
                          {"convert overwrite", Box::ConvertOverwrite}};
    Start();
    RecordWav();
    OnChunk(-1, [] {});
    for (const Case& c : cases) {
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
        WriteWav("a.wav", 44100, 2, 16, 44100);
        const std::string a = Read(folder / "a.wav");
        Write(folder / "b.wav", std::string(100, 'b'));
        Write(folder / "a.mp3", std::string(100, 'm'));
        ScanFolder();
        messages.clear();
        questions.clear();
        shownSource.clear();

        // F5 in the box, then the answer that goes on.
        const bool inInput = c.box == Box::RenameInput;
        if (inInput) fs::remove(folder / "b.wav");
        DialogSystem.InputBox = [inInput](const InputBoxCall&) -> std::string {
            if (inInput) DispatchHotKey(kHotKeyRecord);
            return "b";
        };
        answers = {mrYes};
        onQuestion = [inInput] {
            if (!inInput) DispatchHotKey(kHotKeyRecord);
        };
        Selection.CurrentFile = "a.wav";
        switch (c.box) {
            case Box::RenameInput:
            case Box::RenameReplace:
                RenameCurrentFile();
                EXPECT_EQ(Read(folder / "b.wav"), a) << c.name;
                break;
            case Box::Delete:
                DeleteCurrentFile();
                EXPECT_FALSE(fs::exists(folder / "a.wav")) << c.name;
                break;
            case Box::ConvertOverwrite: {
                ConvertCurrentFile();
                EXPECT_EQ(shownSource, "来源: a.wav");
                const auto decoded = testmp3::Decode(testmp3::ReadFile(folder / "a.mp3"));
                ASSERT_TRUE(decoded.ok) << decoded.error;
                EXPECT_NEAR(static_cast<double>(decoded.Frames()) / decoded.rate, 1.0, 0.1);
                break;
            }
        }
        onQuestion = nullptr;
        ASSERT_TRUE(Transport.Recording) << c.name;
        const std::string recording = (folder / "record001.wav").string();
        EXPECT_EQ(Selection.CurrentFile, recording) << c.name;
        EXPECT_EQ(Selection.CurrentFileTitle, "record001.wav") << c.name;
        RecordTwoSecondsAndStop();
        EXPECT_EQ(Selection.CurrentFile, recording) << c.name;
        EXPECT_NEAR(RecordedSeconds(recording), 2.0, 0.15) << c.name;
        EXPECT_EQ(messages, questions) << c.name;
    }
}

}  // namespace
}  // namespace playback_test
