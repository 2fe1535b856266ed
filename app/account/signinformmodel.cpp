/*
 * Drives the sign-in form for QML. The form's Mode is mapped to the rules' SignInMode, whose view
 * supplies the title, fields, button text and links; the service config decides whether emailed
 * codes and provider buttons appear. Every action goes through run, which refuses without a
 * session or while busy, marks the form busy and calls the session. Answers come back through
 * finished, fail or a callback of their own that moves on to a mode. A ProviderSignIn made for
 * each session feeds provider tokens into the same path, and `done` follows only a sign-in that
 * succeeded.
 */
#include "account/signinformmodel.h"

#include "account/accountsession.h"
#include "account/providersignin.h"
#include "shell/windowcontext.h"

#include <QVariantMap>

#include <utility>

namespace tellwave {

namespace {

QString qtext(std::string_view text)
{
    // The size is passed so a view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

SignInFormModel::Link linkFor(SignInLink link)
{
    switch (link) {
    case SignInLink::usePassword:
        return SignInFormModel::Link::UsePassword;
    case SignInLink::sendNewCode:
        return SignInFormModel::Link::SendNewCode;
    case SignInLink::differentEmail:
        return SignInFormModel::Link::DifferentEmail;
    case SignInLink::emailCodeInstead:
        return SignInFormModel::Link::EmailCodeInstead;
    case SignInLink::forgotPassword:
        return SignInFormModel::Link::ForgotPassword;
    case SignInLink::createAccount:
        return SignInFormModel::Link::CreateAccount;
    case SignInLink::backToSignIn:
        // backToSignIn falls out of the switch to the return below, so every value returns
        // something; modeFor and rulesMode do the same.
        break;
    }
    return SignInFormModel::Link::BackToSignIn;
}

SignInFormModel::Mode modeFor(SignInMode mode)
{
    switch (mode) {
    case SignInMode::code:
        return SignInFormModel::Mode::Code;
    case SignInMode::codeSent:
        return SignInFormModel::Mode::CodeSent;
    case SignInMode::password:
        return SignInFormModel::Mode::Password;
    case SignInMode::signup:
        return SignInFormModel::Mode::Signup;
    case SignInMode::reset:
        return SignInFormModel::Mode::Reset;
    case SignInMode::resetSent:
        break;
    }
    return SignInFormModel::Mode::ResetSent;
}

} // namespace

SignInFormModel::SignInFormModel(QObject* parent)
    : QObject(parent)
{}

SignInFormModel::~SignInFormModel() = default;

WindowContext* SignInFormModel::ctx() const
{
    return m_ctx;
}

void SignInFormModel::setCtx(WindowContext* ctx)
{
    if (ctx == m_ctx) {
        return;
    }
    m_ctx = ctx;
    // A null window detaches, leaving no session and no provider.
    attach(ctx != nullptr ? &windowAccount(*ctx) : nullptr);
    emit ctxChanged();
}

void SignInFormModel::attach(AccountSession* session)
{
    m_session = session;
    // Deleting the old provider also drops any sign-in it was waiting for, together with its
    // connections.
    delete m_provider;
    m_provider = nullptr;
    if (session == nullptr) {
        return;
    }
    // The provider waits the settings' providerWaitMs for the browser and is owned by this form.
    m_provider = new ProviderSignIn(session->network(), session->openExternal(),
                                    session->settings().providerWaitMs, this);
    connect(m_provider, &ProviderSignIn::identityToken, this,
            [this](const QString& provider, const QString& token) {
                // Goes through run, so a token arriving while the form is busy is dropped; the
                // capture by reference holds because run calls at once.
                run([&](AccountSession& account) {
                    account.signInWithProvider(provider, token, this,
                                               [this](const auto& failure) { finished(failure); });
                });
            });
    // A cancelled or failed page in the browser leaves the form as it was.
}

SignInMode SignInFormModel::rulesMode() const
{
    switch (m_mode) {
    case Mode::Code:
        return SignInMode::code;
    case Mode::CodeSent:
        return SignInMode::codeSent;
    case Mode::Password:
        return SignInMode::password;
    case Mode::Signup:
        return SignInMode::signup;
    case Mode::Reset:
        return SignInMode::reset;
    case Mode::ResetSent:
        break;
    }
    return SignInMode::resetSent;
}

QString SignInFormModel::title() const
{
    return qtext(signInModeView(rulesMode()).title);
}

QString SignInFormModel::info() const
{
    return m_info.isEmpty() ? qtext(accounttexts::kDefaultInfo) : m_info;
}

QString SignInFormModel::mainButton() const
{
    return m_busy ? qtext(accounttexts::kBusy) : qtext(signInModeView(rulesMode()).mainButton);
}

bool SignInFormModel::mainEnabled() const
{
    if (m_busy) {
        return false;
    }
    // Modes with a code field need exactly six digits: "12345" keeps the button off.
    return !codeField() || m_code.size() == 6;
}

bool SignInFormModel::nameField() const
{
    return signInModeView(rulesMode()).nameField;
}

bool SignInFormModel::emailField() const
{
    return signInModeView(rulesMode()).emailField;
}

bool SignInFormModel::codeField() const
{
    return signInModeView(rulesMode()).codeField;
}

bool SignInFormModel::passwordField() const
{
    return signInModeView(rulesMode()).passwordField;
}

QString SignInFormModel::passwordPlaceholder() const
{
    return qtext(signInModeView(rulesMode()).passwordPlaceholder);
}

QVariantList SignInFormModel::links() const
{
    QVariantList links;
    // Each entry is a map of the QML enum and its text; which links show depends on the mode and
    // on whether emailed codes work.
    for (const SignInLink link : signInLinks(rulesMode(), m_config.emailCodes)) {
        links.append(QVariantMap{{QStringLiteral("link"), QVariant::fromValue(linkFor(link))},
                                 {QStringLiteral("text"), qtext(signInLinkText(link))}});
    }
    return links;
}

bool SignInFormModel::providers() const
{
    // Needs both the mode's view to allow providers and at least one configured provider.
    return signInModeView(rulesMode()).providers && m_config.anyProvider();
}

bool SignInFormModel::google() const
{
    return providers() && m_config.google;
}

bool SignInFormModel::apple() const
{
    return providers() && m_config.apple;
}

void SignInFormModel::setName(const QString& name)
{
    if (name != m_name) {
        m_name = name;
        emit changed();
    }
}

void SignInFormModel::setEmail(const QString& email)
{
    if (email != m_email) {
        m_email = email;
        emit changed();
    }
}

void SignInFormModel::setPassword(const QString& password)
{
    if (password != m_password) {
        m_password = password;
        emit changed();
    }
}

void SignInFormModel::setCode(const QString& code)
{
    const QString digits = QString::fromStdString(codeDigits(code.toStdString()));
    // Worked out before m_code changes. It is true only on going from under six digits to six, so
    // pasting "123 456" into an empty field submits once, and setting the same six again does not.
    const bool completed = digits.size() == 6 && m_code.size() < 6;
    if (digits == m_code) {
        // Still told, so a field that held other characters shows the digits alone.
        emit changed();
        return;
    }
    m_code = digits;
    emit changed();
    // Only the code-entry mode submits itself, and never while a call is out.
    if (completed && m_mode == Mode::CodeSent && !m_busy) {
        submit();
    }
}

void SignInFormModel::start()
{
    // Config is reset so provider buttons and code links stay hidden until readConfig answers.
    m_config = {};
    m_busy = false;
    m_name.clear();
    m_email.clear();
    m_password.clear();
    showMode(Mode::Password);
    if (m_session == nullptr) {
        return;
    }
    m_session->readConfig(this, [this](const ServiceConfig& config) {
        m_config = config;
        // Only a form still where it started moves on: someone already typing elsewhere stays.
        if (config.emailCodes && m_mode == Mode::Password && !m_busy) {
            showMode(modeFor(signInStart(true)));
        } else {
            // Told anyway, so provider buttons and links follow the new config.
            emit changed();
        }
    });
}

void SignInFormModel::showMode(Mode mode)
{
    // Name, email and password survive a change of mode, so the email carries from one mode to the
    // next.
    m_mode = mode;
    m_error.clear();
    m_info.clear();
    m_code.clear();
    emit changed();
}

void SignInFormModel::run(const std::function<void(AccountSession&)>& call)
{
    if (m_session == nullptr || m_busy) {
        return;
    }
    m_busy = true;
    // An old error goes away as soon as a new call starts.
    m_error.clear();
    emit changed();
    call(*m_session);
}

void SignInFormModel::finished(const std::optional<ServiceFailure>& failure)
{
    // On success `changed` comes before `done`, so listeners see a form that is no longer busy.
    m_busy = false;
    if (failure) {
        fail(*failure);
        return;
    }
    emit changed();
    emit done();
}

void SignInFormModel::fail(const ServiceFailure& failure)
{
    // Also used directly for a weak new password, when no call has started.
    m_busy = false;
    m_error = QString::fromStdString(signInErrorText(failure));
    emit changed();
}

void SignInFormModel::submit()
{
    if (!mainEnabled() || m_session == nullptr) {
        return;
    }
    const auto whenDone = [this](const std::optional<ServiceFailure>& failure) {
        finished(failure);
    };
    switch (m_mode) {
    case Mode::Code:
    case Mode::Reset: {
        // Copied into the answer's lambda, which runs after submit has returned.
        const bool reset = m_mode == Mode::Reset;
        run([&](AccountSession& account) {
            account.sendCode(m_email, reset, this, [this, reset](const auto& failure) {
                m_busy = false;
                if (failure) {
                    fail(*failure);
                    return;
                }
                // showMode clears m_info, so the information is set after it.
                showMode(reset ? Mode::ResetSent : Mode::CodeSent);
                m_info = QString::fromStdString(codeSentInfo(m_email.toStdString()));
                emit changed();
            });
        });
        return;
    }
    case Mode::CodeSent:
        run([&](AccountSession& account) {
            account.signInWithCode(m_email, m_code, this, whenDone);
        });
        return;
    case Mode::Password:
        run([&](AccountSession& account) {
            account.signInWithPassword(m_email, m_password, this, whenDone);
        });
        return;
    case Mode::Signup:
    case Mode::ResetSent:
        // Checked here before any call, so a rejected password never marks the form busy.
        if (const auto problem = newPasswordProblem(m_password.toStdString())) {
            fail(*problem);
            return;
        }
        run([&](AccountSession& account) {
            if (m_mode == Mode::Signup) {
                account.signUp(m_name, m_email, m_password, this, whenDone);
            } else {
                // A reset sends the emailed code together with the new password.
                account.resetPassword(m_email, m_code, m_password, this, whenDone);
            }
        });
        return;
    }
}

void SignInFormModel::follow(Link link)
{
    switch (link) {
    case Link::UsePassword:
        showMode(Mode::Password);
        return;
    case Link::SendNewCode:
        run([&](AccountSession& account) {
            // Stays in the mode: only the information changes, and the typed code is kept.
            account.sendCode(m_email, false, this, [this](const auto& failure) {
                m_busy = false;
                if (failure) {
                    fail(*failure);
                    return;
                }
                m_info = QString::fromStdString(newCodeInfo(m_email.toStdString()));
                emit changed();
            });
        });
        return;
    case Link::DifferentEmail:
    case Link::EmailCodeInstead:
        showMode(Mode::Code);
        return;
    case Link::ForgotPassword:
        showMode(Mode::Reset);
        return;
    case Link::CreateAccount:
        showMode(Mode::Signup);
        return;
    case Link::BackToSignIn:
        // Back to the start the rules give for whether emailed codes work.
        showMode(modeFor(signInStart(m_config.emailCodes)));
        return;
    }
}

void SignInFormModel::signInWith(const QString& provider)
{
    if (m_session == nullptr || m_provider == nullptr || m_busy) {
        return;
    }
    // Any name other than "google" takes Apple's client ID and endpoints; without a client ID
    // nothing happens.
    const auto& clientId = provider == QLatin1String("google") ? m_config.google : m_config.apple;
    if (!clientId) {
        return;
    }
    const AccountSettings& settings = m_session->settings();
    // start gives up a sign-in still waiting, so a second button press restarts it.
    m_provider->start(provider, QString::fromStdString(*clientId),
                      provider == QLatin1String("google") ? settings.google : settings.apple);
}

} // namespace tellwave
