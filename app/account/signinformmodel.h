#pragma once

#include "account/accountrules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tellwave {

class AccountSession;
class ProviderSignIn;
class WindowContext;

/// The sign-in form: its six modes with their texts and links, the emailed code, the password
/// and its reset, sign-up and sign-in with a provider, each ending in `done` once signed in.
/// Used by the desk's "Sign in" dialog, the prompter's sign-in sheet and the pairing window.
class SignInFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("shell/windowcontext.h")
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    Q_PROPERTY(Mode mode READ mode NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString info READ info NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString mainButton READ mainButton NOTIFY changed)
    Q_PROPERTY(bool mainEnabled READ mainEnabled NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(bool nameField READ nameField NOTIFY changed)
    Q_PROPERTY(bool emailField READ emailField NOTIFY changed)
    Q_PROPERTY(bool codeField READ codeField NOTIFY changed)
    Q_PROPERTY(bool passwordField READ passwordField NOTIFY changed)
    Q_PROPERTY(QString passwordPlaceholder READ passwordPlaceholder NOTIFY changed)
    /// The links under the buttons: `link` (a Link) and `text`.
    Q_PROPERTY(QVariantList links READ links NOTIFY changed)
    /// Provider buttons above the fields, with "OR" under them.
    Q_PROPERTY(bool providers READ providers NOTIFY changed)
    Q_PROPERTY(bool google READ google NOTIFY changed)
    Q_PROPERTY(bool apple READ apple NOTIFY changed)

public:
    enum class Mode { Code, CodeSent, Password, Signup, Reset, ResetSent };
    Q_ENUM(Mode)
    enum class Link {
        UsePassword,
        SendNewCode,
        DifferentEmail,
        EmailCodeInstead,
        ForgotPassword,
        CreateAccount,
        BackToSignIn,
    };
    Q_ENUM(Link)

    explicit SignInFormModel(QObject* parent = nullptr);
    ~SignInFormModel() override;
    Q_DISABLE_COPY_MOVE(SignInFormModel)

    [[nodiscard]] WindowContext* ctx() const;
    void setCtx(WindowContext* ctx);
    /// The session to use without a window (tests).
    void attach(AccountSession* session);

    [[nodiscard]] Mode mode() const { return m_mode; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString info() const;
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString mainButton() const;
    [[nodiscard]] bool mainEnabled() const;
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] QString email() const { return m_email; }
    [[nodiscard]] QString password() const { return m_password; }
    [[nodiscard]] QString code() const { return m_code; }
    void setName(const QString& name);
    void setEmail(const QString& email);
    void setPassword(const QString& password);
    /// Keeps the digits, six at most; in `CodeSent` the sixth one submits the form.
    void setCode(const QString& code);
    [[nodiscard]] bool nameField() const;
    [[nodiscard]] bool emailField() const;
    [[nodiscard]] bool codeField() const;
    [[nodiscard]] bool passwordField() const;
    [[nodiscard]] QString passwordPlaceholder() const;
    [[nodiscard]] QVariantList links() const;
    [[nodiscard]] bool providers() const;
    [[nodiscard]] bool google() const;
    [[nodiscard]] bool apple() const;

    /// A fresh form: the password mode, then the code mode once the service says emailed codes
    /// work.
    Q_INVOKABLE void start();
    /// Enter or the main button.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void follow(tellwave::SignInFormModel::Link link);
    /// Clears the error, the information and the code.
    Q_INVOKABLE void showMode(tellwave::SignInFormModel::Mode mode);
    /// "google" or "apple": the provider's page in the browser.
    Q_INVOKABLE void signInWith(const QString& provider);

signals:
    void ctxChanged();
    void changed();
    /// Signed in.
    void done();

private:
    void run(const std::function<void(AccountSession&)>& call);
    void finished(const std::optional<ServiceFailure>& failure);
    void fail(const ServiceFailure& failure);
    [[nodiscard]] SignInMode rulesMode() const;

    QPointer<WindowContext> m_ctx;
    AccountSession* m_session = nullptr;
    ProviderSignIn* m_provider = nullptr;
    ServiceConfig m_config;
    Mode m_mode = Mode::Password;
    bool m_busy = false;
    QString m_error;
    QString m_info;
    QString m_name;
    QString m_email;
    QString m_password;
    QString m_code;
};

} // namespace tellwave
