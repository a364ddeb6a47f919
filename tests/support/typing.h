#pragma once
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

// Types any text, Cyrillic included, as key presses (QTest::keyClicks knows ASCII only).
inline void typeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        const int key = c.unicode() < 128 ? QChar(c).toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}
