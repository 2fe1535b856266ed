/*
 * Supplies fixed demo content from a table of six rows, each with a title, folder, tags, age and
 * body. The table is built once and shared by two callers. demoLibrary turns every row into a
 * Script dated back from the given time. sampleScript copies only the first row. kDemoFolders
 * names the five folders the rows use.
 */
#include "library/demolibrary.h"

namespace tellwave {

namespace {

// One day in milliseconds, the same unit as the row ages below.
constexpr std::int64_t kDayMs = 86'400'000;

// One demo script before it gets an id and dates; age is how many milliseconds before nowMs it was
// last saved.
struct DemoRow {
    std::string_view title;
    std::string_view folder;
    std::vector<std::string> tags;
    std::int64_t age;
    std::string_view body;
};

// Bodies mark directions in square brackets, which directionSpans picks out in the editor.
constexpr std::string_view kSampleBody =
    "Hey, I'm Jo. [smile, look to camera] If your printer keeps failing on the first layer, give "
    "me two minutes.\n\n"
    "These are three cheap upgrades, all under fifteen pounds, and together they fixed almost "
    "every print I was throwing away. [pause] No new printer, no firmware hacks, no magic.\n\n"
    "Upgrade one: a glass bed. [hold up the part] This sheet cost me eight pounds. It sits flat, "
    "it cleans with a wipe, and parts pop off once it cools.\n\n"
    "Upgrade two: silicone bed spacers. [hold up the part] They replace the springs under the bed, "
    "so it stays level for weeks instead of days.\n\n"
    "Upgrade three is the one nobody talks about. [lean in] A proper brass brush for the nozzle. "
    "Ten seconds before every print and the first layer just works. [pause] Let's start with the "
    "glass.";

constexpr std::string_view kReviewBody =
    "Six months, forty kilos of filament, and one printer I nearly threw out the window. [beat] "
    "Today it's the old favourite against the new one, and I paid for both.\n\n"
    "The first printer taught me everything, mostly by failing. [hold up a failed print] "
    "Levelling, tuning, patience, and a lot of spaghetti.\n\n"
    "The second one just prints. It calibrates itself and it finishes while I make tea.\n\n"
    "So which one should you buy? [look to camera] Stick around, because the answer surprised me.";

constexpr std::string_view kCourseBody =
    "Welcome back. [pause] This is module four, and it's the one most people skip: pricing your "
    "work.\n\n"
    "We'll work out what an hour of your time is really worth, then add materials, machine wear "
    "and failed prints.\n\n"
    "By the end of this you'll have one honest number you can say out loud without flinching.";

constexpr std::string_view kShopBody =
    "Three new colours landed this week, and the walnut stand is finally back in stock. [hold up "
    "the stand]\n\n"
    "Orders placed before Friday ship on Monday. Thanks for waiting, all of you.";

constexpr std::string_view kSponsorBody =
    "Quick one before we start. [hold up a spool] This video is sponsored by a filament "
    "subscription I actually use.\n\n"
    "A fresh spool arrives every month, dried and sealed. The link is just down below.";

constexpr std::string_view kTrailerBody =
    "If you've ever opened a printer box and thought, now what? [smile] This channel is for "
    "you.\n\n"
    "Every week I test upgrades, fix failures and show you what's worth your money.\n\n"
    "Subscribe, and let's go print something good.";

const std::vector<DemoRow>& demoRows()
{
    // Built on the first call and kept for the program's life; the string views point at literals
    // with static storage.
    static const std::vector<DemoRow> rows = {
        {"Three cheap upgrades that fixed my 3D printer",
         "3D Printing",
         {"short"},
         7'200'000,
         kSampleBody},
        {"Ender 3 vs Bambu A1: an honest six-month review",
         "3D Printing",
         {"review"},
         97'200'000,
         kReviewBody},
        {"Course intro: Module 4, pricing your work", "Course", {}, 345'600'000, kCourseBody},
        {"Weekly shop update #38", "Shop", {"short"}, 432'000'000, kShopBody},
        {"Sponsor read: filament subscription",
         "Sponsors",
         {"sponsor"},
         1'641'600'000,
         kSponsorBody},
        {"Channel trailer 2026", "Channel", {"short"}, 2'419'200'000, kTrailerBody},
    };
    return rows;
}

} // namespace

// The same names as the rows' folders, in the order the rows first use them.
const std::array<std::string_view, 5> kDemoFolders = {"3D Printing", "Course", "Shop", "Sponsors",
                                                      "Channel"};

std::vector<Script> demoLibrary(std::int64_t nowMs, const std::function<std::string()>& makeId)
{
    std::vector<Script> scripts;
    bool first = true;
    for (const DemoRow& row : demoRows()) {
        Script script;
        // makeId is called once per row, six times in all, in table order.
        script.id = makeId();
        script.title = std::string(row.title);
        script.folder = std::string(row.folder);
        script.tags = row.tags;
        script.body = std::string(row.body);
        // Example: with nowMs 1,000,000,000 the second row gets updatedAt 902,800,000 and
        // createdAt 816,400,000.
        script.updatedAt = nowMs - row.age;
        // The sample was written in one sitting; the others were drafted a day before.
        script.createdAt = first ? script.updatedAt : script.updatedAt - kDayMs;
        first = false;
        scripts.push_back(std::move(script));
    }
    return scripts;
}

Script sampleScript(std::string id, std::int64_t nowMs)
{
    // Only the first row is used, and its tags are not copied onto the script.
    const DemoRow& row = demoRows().front();
    Script script;
    script.id = std::move(id);
    script.title = std::string(row.title);
    script.folder = std::string(row.folder);
    script.body = std::string(row.body);
    // Both dates are nowMs, unlike the demo library's copy of this row, which is dated two hours
    // back.
    script.createdAt = nowMs;
    script.updatedAt = nowMs;
    return script;
}

} // namespace tellwave
