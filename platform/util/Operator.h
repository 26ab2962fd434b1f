#pragma once
// How the simulation speaks to the person at the desk: message boxes,
// questions, typed answers, file choice. The program shows real dialogs;
// tests and the headless runner record what was said and answer from a
// script.

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

namespace orv {

// The product name, title of every message box unless told otherwise.
inline const QString kProductName = QStringLiteral("O R V A N T A  2");

class Operator {
public:
    enum class Icon { Information, Warning, Error, Question };
    enum class Answer { Yes, No, Cancel };
    virtual ~Operator() = default;
    virtual void message(const QString& text, Icon icon, const QString& title = kProductName) = 0;
    virtual bool askYesNo(const QString& text, const QString& title = kProductName) = 0;
    // Yes, No or Cancel (the box's close button counts as Cancel).
    virtual Answer askYesNoCancel(const QString& text, const QString& title = kProductName) = 0;
    // nullopt when the person cancels.
    virtual std::optional<QString> inputText(const QString& prompt, const QString& title = kProductName,
                                             const QString& initial = QString()) = 0;
    // Path chosen in an open-file dialog, or empty when cancelled.
    virtual QString chooseOpenFile(const QString& title, const QString& folder, const QString& filter) = 0;

    void warn(const QString& text, const QString& title = kProductName) { message(text, Icon::Warning, title); }
    void error(const QString& text, const QString& title = kProductName) { message(text, Icon::Error, title); }
    void info(const QString& text, const QString& title = kProductName) { message(text, Icon::Information, title); }
};

// Records every exchange; answers come from queues (defaults when empty:
// "no", Cancel for the three-way question, cancelled input, no file).
class RecordingOperator : public Operator {
public:
    struct Said {
        QString kind;  // "message", "ask", "askYesNoCancel", "input", "file"
        QString text;
        QString title;
        Icon icon = Icon::Information;
    };

    void message(const QString& text, Icon icon, const QString& title) override {
        said.push_back({QStringLiteral("message"), text, title, icon});
    }
    bool askYesNo(const QString& text, const QString& title) override {
        said.push_back({QStringLiteral("ask"), text, title, Icon::Question});
        if (yesNo.empty()) return false;
        const bool a = yesNo.front();
        yesNo.pop_front();
        return a;
    }
    Answer askYesNoCancel(const QString& text, const QString& title) override {
        said.push_back({QStringLiteral("askYesNoCancel"), text, title, Icon::Question});
        if (yesNoCancel.empty()) return Answer::Cancel;
        const Answer a = yesNoCancel.front();
        yesNoCancel.pop_front();
        return a;
    }
    std::optional<QString> inputText(const QString& prompt, const QString& title, const QString&) override {
        said.push_back({QStringLiteral("input"), prompt, title, Icon::Question});
        if (inputs.empty()) return std::nullopt;
        std::optional<QString> a;
        a.swap(inputs.front());  // taken over, not copied
        inputs.pop_front();
        return a;
    }
    QString chooseOpenFile(const QString& title, const QString& folder, const QString& filter) override {
        said.push_back({QStringLiteral("file"), folder + QStringLiteral(" ") + filter, title, Icon::Question});
        lastFileFolder = folder;
        lastFileFilter = filter;
        if (files.empty()) return {};
        QString f = files.front();
        files.pop_front();
        return f;
    }

    // Messages only, in order.
    QStringList messages() const {
        QStringList l;
        for (const auto& s : said)
            if (s.kind == QLatin1String("message")) l << s.text;
        return l;
    }

    std::vector<Said> said;
    std::deque<bool> yesNo;
    std::deque<Answer> yesNoCancel;
    std::deque<std::optional<QString>> inputs;
    std::deque<QString> files;
    QString lastFileFolder, lastFileFilter;
};

}  // namespace orv
