#pragma once
#include "scriptedshell.h"

#include <QDialog>
#include <functional>

// Queues what the user does inside the next modal window of the given class.
template <class W>
void inside(ScriptedShell &sh, std::function<void(W *)> act)
{
    sh.modals << [act](QDialog *d) {
        W *w = qobject_cast<W *>(d);
        if (!w)
            qFatal("unexpected window %s", d->metaObject()->className());
        act(w);
        return d->result();
    };
}
