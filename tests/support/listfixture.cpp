/*
 * Runs the support directory's list fixture script with every :rows placeholder replaced by the
 * requested row count.
 */
#include "listfixture.h"

#include "testdb.h"

#include <QFile>

void fillLists(TestDb &db, int rows)
{
    QFile f(QStringLiteral(PLENOR_TEST_SUPPORT_DIR "/listfixture.sql"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("list fixture: cannot read %s", qPrintable(f.fileName()));
    db.exec(QString::fromUtf8(f.readAll()).replace(QLatin1String(":rows"), QString::number(rows)));
}
