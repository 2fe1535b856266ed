// The update banner with a source that offers an update (the desktop program's never does).
#include "../account/accountrig.h"
#include "shell/nullshellservices.h"
#include "shell/updatebannermodel.h"
#include "shell/windowcontext.h"
#include "store/localstore.h"

#include <QTest>

#include <memory>

using namespace tellwave;

class UpdateBanner : public QObject {
    Q_OBJECT

private slots:
    void anOfferShowsUntilNotNowAndHidesOnThePrompter()
    {
        testing::MemoryStores stores;
        QList<QUrl> opened;
        WindowContext::Setup setup;
        setup.store = stores.hub->openWindow();
        setup.services = std::make_unique<NullShellServices>();
        setup.openExternal = [&opened](const QUrl& url) { opened << url; };
        WindowContext ctx(std::move(setup));
        ctx.start(QStringLiteral("/app"));

        UpdateBannerModel banner;
        banner.setCtx(&ctx);
        QVERIFY(!banner.shown()); // the desktop program's source offers nothing

        std::int64_t now = 1000;
        int asked = 0;
        // Installing a source checks it at once, so the banner shows straight after and asked is
        // 1.
        banner.setSource(
            [&asked] {
                ++asked;
                return std::optional<UpdateOffer>(
                    UpdateOffer{"1.2.0", "https://tellwave.app/download"});
            },
            [&now] { return now; });
        QVERIFY(banner.shown());
        QCOMPARE(banner.version(), QStringLiteral("1.2.0"));
        banner.getUpdate();
        // Getting the update hands the offer's address to the context's openExternal callback.
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://tellwave.app/download"))});

        // The banner hides on the prompter shell and comes back when the address leads to the desk
        // again.
        ctx.navigate(QStringLiteral("/prompter/play/s1"));
        QVERIFY(!banner.shown());
        ctx.navigate(QStringLiteral("/app"));
        QVERIFY(banner.shown());

        banner.notNow();
        QVERIFY(!banner.shown());
        // Choosing not now stores the snoozed version under tellwave.updateSnooze in the window's
        // store.
        const auto snooze = ctx.store().readStored("tellwave.updateSnooze", nullptr);
        QVERIFY(snooze.value("version", "") == "1.2.0");

        // Checked again at most hourly, and the same version stays quiet for the day.
        banner.check();
        // A check right after does not ask the source again, because less than
        // kUpdateBannerCheckEvery has passed.
        QCOMPARE(asked, 1);
        now += kUpdateBannerCheckEvery;
        banner.check();
        QCOMPARE(asked, 2);
        // A check one interval later does ask, but the same version stays snoozed until
        // kUpdateSnoozeFor more has passed.
        QVERIFY(!banner.shown());
        now += kUpdateSnoozeFor;
        banner.check();
        QVERIFY(banner.shown());
    }
};

// QTEST_MAIN builds the application object and runs each private slot as a test.
QTEST_MAIN(UpdateBanner)
#include "updatebanner_test.moc"
