#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tellwave {

class ScriptLibrary;
class WindowContext;

/// The prompter's quick new script: its count line and the two ways to save it.
class PrompterNewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("shell/windowcontext.h")
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString body READ body WRITE setBody NOTIFY bodyChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY bodyChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY bodyChanged)

public:
    static constexpr int kMaxTitleLength = 200;

    explicit PrompterNewModel(QObject* parent = nullptr);

    void attach(std::shared_ptr<ScriptLibrary> library);
    [[nodiscard]] WindowContext* ctx() const { return m_ctx; }
    void setCtx(WindowContext* ctx);

    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString& title);
    [[nodiscard]] QString body() const { return m_body; }
    void setBody(const QString& body);
    /// "N words · m:ss to read", at the standard pace.
    [[nodiscard]] QString countText() const;
    /// False while the script field holds only white space.
    [[nodiscard]] bool canSave() const;

    /// Creates the script and returns where to go: its prompter screen when `prompt`, else the
    /// prompter home; empty when there is nothing to save.
    Q_INVOKABLE QString save(bool prompt);

signals:
    void ctxChanged();
    void titleChanged();
    void bodyChanged();

private:
    WindowContext* m_ctx = nullptr;
    std::shared_ptr<ScriptLibrary> m_library;
    QString m_title;
    QString m_body;
};

} // namespace tellwave
