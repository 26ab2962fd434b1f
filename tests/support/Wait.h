#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <functional>

namespace orv::test {

// Runs the event loop until pred() holds or ms pass; returns pred().
inline bool waitFor(const std::function<bool()>& pred, int ms) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(5);
    }
    return true;
}

}  // namespace orv::test
