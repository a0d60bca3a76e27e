/*
 * Sets up the tax-control simulator library for one test and gives the test a window on its state.
 * The constructor points the process-wide TAXSIM_STATE variable at a JSON file in this object's
 * temporary folder. It then saves the TaxControl/Library setting to the library path, writes a
 * starting state with server, key and two rolls, and sends two commands through the library's
 * TaxSimControl entry. Tests read that file back through state, log, requestIds and invoices, or
 * change it with edit and addFault; each of these reads, changes and rewrites the whole file. The
 * destructor unsets the variable, and the folder and file go with the object.
 */
#pragma once

// The tax-control server simulator as the tests drive it: its state file in a temporary folder, the
// program's library setting pointing at it, and its control entry point.

#include "platform/settings_store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// DEP_BINARY_DIR fixes this path at build time. Both the saved setting and control() load the
// library from it.
inline QString taxsimPath() {
    return QStringLiteral(DEP_BINARY_DIR "/tools/libtaxsim.so");
}

class TaxSim {
public:
    // The constructor writes these values into the starting state. The password is sent separately
    // as part of a control command.
    static constexpr const char *kHost = "tax.example.cn";
    static constexpr const char *kPort = "8001";
    static constexpr const char *kKeyId = "661234567890";
    static constexpr const char *kKeyNo = "A1B2C3";
    static constexpr const char *kPassword = "k<p>&1secret";

    // Call after the settings root is set (TestDb does that).
    TaxSim() {
        // The variable is set before any command reaches the library, so the commands below work
        // on this object's file.
        qputenv("TAXSIM_STATE", statePath().toUtf8());
        platform::saveSetting(QStringLiteral("TaxControl"), QStringLiteral("Library"), taxsimPath());
        // This state replaces any earlier file. It holds two rolls, keyed "004" and "007", each
        // with a code and next/last numbers.
        QJsonObject state{
            {"server", QJsonObject{{"host", kHost}, {"port", kPort}}},
            {"key", QJsonObject{{"id", kKeyId}, {"keyno", kKeyNo}}},
            {"rolls", QJsonObject{{"004", QJsonObject{{"code", "1100231130"}, {"next", 1}, {"last", 50}}},
                                  {"007", QJsonObject{{"code", "011002300111"}, {"next", 501}, {"last", 600}}}}},
        };
        write(state);
        control("reset-session");
        control(QByteArray("set-key-password ") + kPassword);
    }
    ~TaxSim() { qunsetenv("TAXSIM_STATE"); }

    QString statePath() const { return dir_.filePath(QStringLiteral("taxsim.json")); }

    // Each call loads the library by path and resolves TaxSimControl again. It returns -2 when the
    // symbol cannot be resolved, which includes a library that fails to load; otherwise it returns
    // the entry's own result.
    int control(const QByteArray &command) const {
        QLibrary lib(taxsimPath());
        auto fn = reinterpret_cast<int (*)(const char *)>(lib.resolve("TaxSimControl"));
        return fn ? fn(command.constData()) : -2;
    }

    // The open result is not checked. A missing, empty or unparsable file yields an empty object.
    QJsonObject state() const {
        QFile f(statePath());
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    QByteArray rawState() const {
        QFile f(statePath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    void write(const QJsonObject &state) const {
        QFile f(statePath());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QJsonDocument(state).toJson());
    }
    // Replaces one top-level member and keeps every other member as read.
    void edit(const QString &member, const QJsonValue &value) const {
        QJsonObject s = state();
        s[member] = value;
        write(s);
    }
    // A state without "faults" reads as an empty array, so the first fault creates the member.
    void addFault(const QJsonObject &fault) const {
        QJsonObject s = state();
        QJsonArray faults = s.value("faults").toArray();
        faults.append(fault);
        s["faults"] = faults;
        write(s);
    }
    QJsonArray log() const { return state().value("log").toArray(); }
    // The business ids of the logged requests, in order.
    QStringList requestIds() const {
        QStringList ids;
        for (const QJsonValue &e : log()) {
            const QString r = e.toObject().value("request").toString();
            const qsizetype at = r.indexOf(QStringLiteral("business id=\""));
            // 13 is the length of the marker business id=". The next five characters are taken, so
            // a request carrying business id="A0001" yields A0001. An entry without the marker
            // gives "?", which keeps the list aligned with the log.
            ids << (at < 0 ? QStringLiteral("?") : r.mid(at + 13, 5));
        }
        return ids;
    }
    QJsonArray invoices() const { return state().value("invoices").toArray(); }

private:
    // Holds the state file. The folder is removed when the TaxSim object is destroyed.
    QTemporaryDir dir_;
};

} // namespace testsupport
