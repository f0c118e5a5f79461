// Every event handler of a form is bound to an event: each slot that a form class declares is
// the receiving end of a connection in its form description (or one of the few that the window
// binds in code, each named here with where), so no handler is left without its event.
#include <gtest/gtest.h>

#include <QFile>
#include <QMetaMethod>
#include <QMetaObject>
#include <QXmlStreamReader>
#include <set>
#include <string>

#include "window/About.h"
#include "window/Images.h"
#include "window/RecSettings.h"
#include "window/ShowImg.h"
#include "window/convert.h"
#include "window/main.h"

namespace {

// The names of the receiver named by the connections of a form description, without their
// arguments.
std::set<std::string> ConnectedSlots(const QString& form, const QString& receiver) {
    QFile file(QStringLiteral(ZEMBREL_FORMS) + "/" + form);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << form.toStdString();
    QXmlStreamReader xml(&file);
    std::set<std::string> names;
    QString to, slot;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            if (xml.isEndElement() && xml.name() == u"connection" && to == receiver) {
                names.insert(slot.section('(', 0, 0).toStdString());
            }
            continue;
        }
        if (xml.name() == u"receiver") to = xml.readElementText();
        if (xml.name() == u"slot") slot = xml.readElementText();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return names;
}

// The names a form class declares itself (not those of the classes it derives from).
std::set<std::string> DeclaredSlots(const QMetaObject& meta) {
    std::set<std::string> names;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod m = meta.method(i);
        if (m.methodType() == QMetaMethod::Slot) names.insert(m.name().toStdString());
    }
    return names;
}

struct Form {
    const QMetaObject* meta;
    const char* description;
    // Handlers the window binds in code, with the reason.
    std::set<std::string> boundInCode;
};

TEST(FormBindings, EveryHandlerOfEveryFormIsBoundToAnEvent) {
    const Form forms[] = {
        {&TForm1::staticMetaObject,
         "main.ui",
         {// The application's minimise and restore events, set by FormCreate.
          "AppMinimize", "AppRestore",
          // The application's end of the session, set by the program's main block.
          "EndSession",
          // The hot-key message, given to the window's message handler by FormCreate.
          "WMHotKey",
          // The charts are made in code, and bound where they are made.
          "ChartWaveMouseMove", "ChartStreamMouseMove"}},
        {&TForm2::staticMetaObject, "Images.ui", {}},
        {&TFormAbout::staticMetaObject, "About.ui", {}},
        {&TFormRecSettings::staticMetaObject, "RecSettings.ui", {}},
        {&TFormConvert::staticMetaObject, "convert.ui", {}},
        {&TFormShowImage::staticMetaObject, "ShowImg.ui", {}},
    };
    for (const Form& form : forms) {
        const std::set<std::string> connected =
            ConnectedSlots(form.description, form.meta->className());
        const std::set<std::string> declared = DeclaredSlots(*form.meta);
        for (const std::string& slot : declared) {
            EXPECT_TRUE(connected.count(slot) == 1 || form.boundInCode.count(slot) == 1)
                << form.meta->className() << "::" << slot << " is bound to no event";
        }
        // A connection to a handler the class lacks would only warn when the form is made.
        for (const std::string& slot : connected) {
            EXPECT_EQ(declared.count(slot), 1u)
                << form.description << " binds " << slot << ", which " << form.meta->className()
                << " does not have";
        }
    }
}

}  // namespace
