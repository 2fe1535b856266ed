#include "prompter/promptersettingsmodel.h"

#include "link/linkkeys.h"
#include "link/trustlists.h"
#include "prompter/prompterkeys.h"
#include "prompter/prompterplaymodel.h"
#include "prompter/readingcontrols.h"
#include "shell/windowcontext.h"
#include "speech/miclevelmeter.h"
#include "speech/speechmodule.h"
#include "speech/voicepackservice.h"
#include "store/localstore.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tellwave {

namespace {

using Json = nlohmann::json;

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

PrompterSettingsModel::PrompterSettingsModel(QObject* parent)
    : QObject(parent)
    , m_micTimer(new QTimer(this))
{
    m_micTimer->setSingleShot(true);
    m_micTimer->setInterval(micCheckMs);
    connect(m_micTimer, &QTimer::timeout, this, [this] { micTimeUp(); });
}

PrompterSettingsModel::~PrompterSettingsModel()
{
    stopMeter();
    if (m_unsubscribePairing) {
        m_unsubscribePairing();
    }
    if (m_unsubscribe) {
        m_unsubscribe();
    }
    if (m_unsubscribePack) {
        m_unsubscribePack();
    }
}

void PrompterSettingsModel::attach(std::shared_ptr<LocalStore> store)
{
    m_store = std::move(store);
    m_unsubscribe = m_store->subscribeStored(prompterkeys::kSettings, [this] { emit changed(); });
    m_unsubscribePairing =
        m_store->subscribeStored(linkkeys::kTabPairing, [this] { emit changed(); });
    emit changed();
}

void PrompterSettingsModel::setCtx(WindowContext* ctx)
{
    if (ctx == m_ctx || !ctx) {
        return;
    }
    m_ctx = ctx;
    emit ctxChanged();
    attach(std::shared_ptr<LocalStore>(std::shared_ptr<LocalStore>(), &ctx->store()));
    attachVoicePack(&windowVoicePack(*ctx));
}

void PrompterSettingsModel::attachVoicePack(VoicePackService* pack)
{
    if (m_unsubscribePack) {
        m_unsubscribePack();
    }
    m_pack = pack;
    m_unsubscribePack = m_pack->subscribe([this](const VoicePackStatus&) { emit packChanged(); });
    emit packChanged();
}

QString PrompterSettingsModel::deskName() const
{
    const auto pairing =
        m_store ? readPairing(m_store->readStored(linkkeys::kTabPairing)) : std::nullopt;
    return pairing ? QString::fromStdString(pairing->deskName) : QString();
}

PrompterSettings PrompterSettingsModel::settings() const
{
    if (!m_store) {
        return {};
    }
    return readSettings(m_store->readStored(prompterkeys::kSettings));
}

void PrompterSettingsModel::change(const Json& change)
{
    if (!m_store) {
        return;
    }
    const Json stored = m_store->readStored(prompterkeys::kSettings);
    m_store->writeStored(prompterkeys::kSettings, changedSettings(stored, change));
}

QVariantList PrompterSettingsModel::languages() const
{
    QVariantList list;
    for (const Language& language : tellwave::languages()) {
        list.append(QVariantMap{{QStringLiteral("code"), q(language.code)},
                                {QStringLiteral("label"), q(language.label)}});
    }
    return list;
}

QString PrompterSettingsModel::language() const
{
    return q(settings().language);
}

QStringList PrompterSettingsModel::accents() const
{
    QStringList list;
    for (const std::string& accent : accentsFor(settings().language)) {
        list.append(q(accent));
    }
    return list;
}

QString PrompterSettingsModel::accent() const
{
    const PrompterSettings current = settings();
    return q(shownAccent(current.language, current.accent));
}

QString PrompterSettingsModel::defaultFont() const
{
    return q(settings().defaultFont);
}

QString PrompterSettingsModel::remoteName() const
{
    const auto name = settings().remoteName;
    return name ? q(*name) : QString();
}

QVariantList PrompterSettingsModel::buttons() const
{
    QVariantList list;
    for (const ButtonBinding& binding : settings().buttonMap) {
        list.append(QVariantMap{
            {QStringLiteral("action"), q(binding.action)},
            {QStringLiteral("label"), q(actionLabel(binding.action))},
            {QStringLiteral("keys"), m_listening == binding.action
                                         ? QStringLiteral("PRESS A BUTTON")
                                         : q(keysLabel(binding.keys))},
        });
    }
    return list;
}

void PrompterSettingsModel::setLanguage(const QString& code)
{
    const std::string language = code.toStdString();
    change({{"language", language}, {"accent", accentsFor(language).front()}});
}

void PrompterSettingsModel::setAccent(const QString& accent)
{
    change({{"accent", accent.toStdString()}});
}

void PrompterSettingsModel::setWaitOnPause(bool on)
{
    change({{"waitOnPause", on}});
}

void PrompterSettingsModel::setDefaultWpm(int wpm)
{
    change({{"defaultWpm", wpm}});
}

void PrompterSettingsModel::setDefaultFont(const QString& font)
{
    change({{"defaultFont", font.toStdString()}});
}

void PrompterSettingsModel::smallerSize()
{
    change({{"defaultSize", steppedSize(settings().defaultSize, -reading::sizeStep)}});
}

void PrompterSettingsModel::largerSize()
{
    change({{"defaultSize", steppedSize(settings().defaultSize, reading::sizeStep)}});
}

void PrompterSettingsModel::toggleListening(const QString& action)
{
    const std::string name = action.toStdString();
    m_listening = m_listening == name ? std::string() : name;
    emit changed();
}

void PrompterSettingsModel::remapFirst()
{
    m_listening = "toggle";
    emit changed();
}

void PrompterSettingsModel::resetButtons()
{
    Json map = Json::object();
    for (const ButtonBinding& binding : defaultButtonMap()) {
        map[binding.action] = binding.keys;
    }
    change({{"buttonMap", map}});
}

bool PrompterSettingsModel::keyPressed(int key, const QString& text)
{
    return keyNamed(PrompterPlayModel::keyName(key, text));
}

bool PrompterSettingsModel::keyNamed(const std::string& name)
{
    if (name.empty()) {
        return false;
    }
    m_lastButton = q(keyLabel(name));
    if (m_listening.empty()) {
        emit changed();
        return false;
    }
    const std::string action = std::exchange(m_listening, std::string());
    if (name != "Escape") {
        Json map = Json::object();
        for (const ButtonBinding& binding : remapped(settings().buttonMap, action, name)) {
            map[binding.action] = binding.keys;
        }
        Json update = {{"buttonMap", map}};
        if (!settings().remoteName) {
            update["remoteName"] = "Keyboard / remote";
        }
        change(update);
    }
    emit changed();
    return true;
}

QString PrompterSettingsModel::micButton() const
{
    if (m_micRunning) {
        return QStringLiteral("Listening…");
    }
    return m_micChecked ? QStringLiteral("Check again") : QStringLiteral("Check mic");
}

void PrompterSettingsModel::checkMic()
{
    if (m_micRunning) {
        return;
    }
    m_micResult.clear();
    m_micHeardAny = false;
    m_micHadLevel = false;
    m_micPeak = 0;
    m_micPercent = 0;
    m_micRunning = true;
    m_micChecked = true;
    emit micChanged();
    m_micTimer->start();
    if (m_ctx) {
        m_meter = std::make_unique<MicLevelMeter>();
        connect(m_meter.get(), &MicLevelMeter::level, this,
                [this](double level) { micLevel(level); });
        connect(m_meter.get(), &MicLevelMeter::lost, this, [this] { micLost(); });
        m_meter->start();
    }
}

void PrompterSettingsModel::micLevel(double level)
{
    if (!m_micRunning) {
        return;
    }
    m_micHadLevel = true;
    m_micPercent = meterPercent(level);
    m_micPeak = std::max(m_micPeak, level);
    m_micHeardAny = m_micHeardAny || level > 0;
    emit micChanged();
}

void PrompterSettingsModel::micLost()
{
    if (!m_micRunning) {
        return;
    }
    // Lost before any level: it never opened.
    m_micResult = q(std::string(m_micHadLevel ? kMicDisconnected : kMicNotAllowed));
    m_micGood = false;
    m_micRunning = false;
    m_micTimer->stop();
    stopMeter();
    emit micChanged();
}

void PrompterSettingsModel::micTimeUp()
{
    if (!m_micRunning) {
        return;
    }
    m_micRunning = false;
    stopMeter();
    if (m_micResult.isEmpty()) {
        const MicVerdict verdict = micVerdict(m_micHeardAny, m_micPeak);
        m_micResult = q(verdict.text);
        m_micGood = verdict.good;
    }
    emit micChanged();
}

void PrompterSettingsModel::stopMeter()
{
    if (m_meter) {
        m_meter->disconnect(this);
        m_meter->stop();
        m_meter.release()->deleteLater();
    }
}

QString PrompterSettingsModel::packStatus() const
{
    return m_pack ? VoicePackService::statusLine(m_pack->status())
                  : QStringLiteral("NOT INSTALLED");
}

qreal PrompterSettingsModel::packProgress() const
{
    if (!m_pack) {
        return 0;
    }
    const VoicePackStatus& status = m_pack->status();
    if (status.status == VoicePackStatus::Kind::Installed) {
        return 1;
    }
    if (status.status == VoicePackStatus::Kind::Downloading && status.total > 0) {
        // The bar moves in whole percents.
        return std::round(100.0 * static_cast<double>(status.done) /
                          static_cast<double>(status.total)) /
               100.0;
    }
    return 0;
}

QString PrompterSettingsModel::packNote() const
{
    const auto kind = m_pack ? m_pack->status().status : VoicePackStatus::Kind::Missing;
    if (kind == VoicePackStatus::Kind::Error) {
        return q(m_pack->status().message);
    }
    if (kind == VoicePackStatus::Kind::Installed) {
        return QStringLiteral("Voice tracking runs on this device, with no internet at all. "
                              "Nothing you say leaves it.");
    }
    return QStringLiteral("Voice tracking listens on this device itself, so it needs this one-time "
                          "download. Free. Keep Tellwave open until it finishes.");
}

bool PrompterSettingsModel::packWarning() const
{
    return m_pack && m_pack->status().status == VoicePackStatus::Kind::Error;
}

QString PrompterSettingsModel::packButton() const
{
    const auto kind = m_pack ? m_pack->status().status : VoicePackStatus::Kind::Missing;
    if (kind == VoicePackStatus::Kind::Missing) {
        return QStringLiteral("Download");
    }
    return kind == VoicePackStatus::Kind::Error ? QStringLiteral("Try again") : QString();
}

bool PrompterSettingsModel::packRemovable() const
{
    return m_pack && m_pack->status().status == VoicePackStatus::Kind::Installed;
}

void PrompterSettingsModel::downloadPack()
{
    if (m_pack) {
        m_pack->download();
    }
}

void PrompterSettingsModel::removePack()
{
    if (packRemovable()) {
        m_pack->remove();
    }
}

} // namespace tellwave
