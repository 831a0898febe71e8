// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Renders signing in the window to PNG files for tests/screenshots.sh (not a test), with a
// passphrase-protected key made by openssl in a temporary directory:
//   ui_signing_screens <dir>   writes into <dir>:
//     sign_key_chooser.png     the file dialog that chooses the private key
//     sign_passphrase.png      the question for the key's passphrase
//     sign_stale.png           after a later save: the signature no longer matches
//     sign_check_failed.png    Check all under /k on the list saved and not signed again
#include "core/verlist.h"
#include "tests/ui/mainform_access.h"
#include "tests/ui/screens.h"
#include "tests/util/ansi.h"
#include "tests/util/run_list.h"
#include "tests/util/temp_dir.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "ui/main/mainform.h"
#include "util/runoptions.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Once the next modal dialog is laid out and painted: grabbed, then answered by `answer`.
void GrabNextModal(const std::string& file, bool& ok, std::function<void(QDialog&)> answer) {
    QTimer::singleShot(600, [file, &ok, answer = std::move(answer)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            std::fprintf(stderr, "no dialog for %s\n", file.c_str());
            ok = false;
            return;
        }
        ok = Save(*dialog, file) && ok;
        answer(*dialog);
    });
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output dir>\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    const std::string out = argv[1];
    TempDir dir;
    const std::string key = dir / "keys/quelt.pem";
    MakeDir(dir / "keys");
    if (std::system(("openssl genpkey -algorithm ed25519 -aes-256-cbc -pass pass:secret -out " +
                     key + " && openssl pkey -passin pass:secret -in " + key + " -pubout -out " +
                     dir / "keys/quelt.pub")
                        .c_str()) != 0)
        return 1;

    TRunOptions options{.ProgramDir = dir.path() + "/"};
    InstallMessageHooks(DialogSettingsFrom(options));
    bool ok = true;

    OpenReportList(dir, 12, options);
    options.PublicKeyFile = dir / "keys/quelt.pub";
    TMainForm form(options);
    form.resize(900, 600);
    form.show();
    form.activateWindow();

    // 1. Файл > Подписать список...: the key chooser, then the passphrase.
    GrabNextModal(out + "/sign_key_chooser.png", ok, [&](QDialog& dialog) {
        auto& chooser = static_cast<QFileDialog&>(dialog);
        chooser.setDirectory(QString::fromStdString(dir / "keys"));
        // Typed into the name field, as the operator would.
        if (auto* name = chooser.findChild<QLineEdit*>("fileNameEdit"))
            name->setText(QString::fromStdString(key));
        // The folder is read in the background: the choice is taken once it is listed.
        QTimer::singleShot(600, &chooser, [&] {
            static_cast<QDialog&>(chooser).accept();
            GrabNextModal(out + "/sign_passphrase.png", ok, [](QDialog& question) {
                if (auto* input = qobject_cast<QInputDialog*>(&question))
                    input->setTextValue("secret");
                question.accept();
            });
        });
    });
    form.findChild<QAction*>("SignListAction")->trigger();

    // 2. The description changed and saved: the signature is stale; not signed again.
    form.findChild<QLineEdit*>("DescrEdt")->setText(QString::fromUtf8("Проверка после правки"));
    Access(form).Document().Modified = true;
    GrabNextDialogs({{out + "/sign_stale.png", mrNo}}, ok);
    form.findChild<QAction*>("SaveAction")->trigger();

    // 3. Check all under /k: the signature no longer matches the list.
    GrabNextDialog(out + "/sign_check_failed.png", ok);
    form.findChild<QAction*>("CheckAllAction")->trigger();
    SetMsgAnswerHook({});
    Access(form).Document().Modified = false;
    return ok ? 0 : 1;
}
