// Renders, for tests/screenshots.sh (not a test), a list of relative names opened again in a
// new window: the base directory the operator set in the first window comes back, and Check all
// passes with its summary on the screen.
//   ui_remember_screens <png>
#include "core/addname.h"
#include "core/verlist.h"
#include "tests/util/run_list.h"
#include "tests/util/temp_dir.h"
#include "ui/dialogs/desktop.h"
#include "ui/dialogs/msgform.h"
#include "ui/main/mainform.h"
#include "util/runoptions.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui_remember_screens <png>\n");
        return 2;
    }
    const TempDir dir;
    const TempDir config;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path()));
    QApplication application(argc, argv);
    InstallRussianQtTexts(application);

    // Thirty files under data/, listed relative to that folder and calculated.
    MakeDir(dir / "data");
    TVerItemList list(dir.path() + "/");
    list.BaseDir = dir / "data";
    list.Description = "Relative names";
    for (int i = 1; i <= 30; ++i) {
        std::string path = dir / "data/file";
        path += std::to_string(i);
        path += ".txt";
        MakeFile(path, path);
        list.AddItem(std::make_unique<TVerItem>());
        list.Items(list.Count() - 1).FileName = RelativeName(path, list.BaseDir);
    }
    CalcWholeList(list);
    if (!list.Write(dir / "relative.vrf"))
        return 1;

    TRunOptions options;
    options.ProgramDir = dir.path() + "/";
    options.BaseDirOption = dir.path();
    options.CheckFileOption = dir / "relative.vrf";
    InstallMessageHooks(DialogSettingsFrom(options));

    // The first run: the operator types the base directory and leaves the field.
    {
        TMainForm first(options);
        auto* field = first.findChild<QLineEdit*>("DirEdt");
        field->setText(QString::fromStdString(dir / "data"));
        QFocusEvent leaving(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(field, &leaving);
        QCoreApplication::sendPostedEvents();
    }
    // The next run opens the list again and checks it.
    TMainForm form(options);
    form.show();
    QTimer::singleShot(300, &form,
                       [&form] { form.findChild<QAction*>("CheckAllAction")->trigger(); });
    QTimer::singleShot(2000, &form, [&] {
        form.screen()->grabWindow(0).save(QString::fromLocal8Bit(argv[1]));
        form.RequestEnd();
    });
    return application.exec();
}
