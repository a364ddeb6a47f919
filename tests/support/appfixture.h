#pragma once
#include "app/mainwindow.h"
#include "app/startup.h"
#include "drive.h"
#include "scriptedshell.h"
#include "testdb.h"

#include <QtTest>
#include <memory>

// The whole client over a fresh database for one test case: the scripted shell, a database
// cloned from a template, the main window with every window created (not shown).
struct AppFixture {
    std::unique_ptr<ScriptedShell> sh;
    std::unique_ptr<TestDb> db;
    std::unique_ptr<MainWindow> main;

    void start(const QString &tpl = QStringLiteral("plenor_tpl"))
    {
        sh = std::make_unique<ScriptedShell>();
        db = std::make_unique<TestDb>(tpl);
        main = std::make_unique<MainWindow>(SiteConfig::load(), QStringList{}, testenv::connString(db->name()));
        createWindows(*main);
        main->terminate = [] {};
    }
    // Every test ends with the stock agreeing with its ledger of movements, whatever it did.
    void stop()
    {
        const QString ledger = db ? db->ledgerMismatches() : QString();
        main.reset();
        db.reset();
        sh.reset();
        QVERIFY2(ledger.isEmpty(), qPrintable(QStringLiteral("stock and its movements disagree: ") + ledger));
    }

    template <class W>
    W *w() { return main->ctx.registry.window<W>(); }
    DataModule &dm() { return *main->dataModule; }
    QString one(const QString &sql) { return db->scalar(sql).toString(); }
    int count(const QString &sql) { return db->scalar(sql).toInt(); }
    // Queues what the user does inside the next modal window of that class.
    template <class W>
    void inside(std::function<void(W *)> act) { ::inside<W>(*sh, act); }
};
