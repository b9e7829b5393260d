/*
 * Builds the sample-school rows from a fixed table of three sizes, each expanded into a plain and
 * a tight row. It also picks a free project name for a chosen sample by probing numbered variants
 * through the same check the new-project dialog uses.
 */
#include "services/projects/sample_choices.h"

#include "services/projects/project_service.h"

namespace kelvora::projects {

using namespace Qt::StringLiterals;

std::vector<SampleChoice> SampleChoices() {
    struct Size {
        SampleSize size;
        const char16_t* key;
        const char16_t* caption;
    };
    static const Size sizes[] = {
        {SampleSize::Small, u"small", u"小型学校：1个年级，4个班"},
        {SampleSize::Medium, u"medium", u"中型学校：3个年级，24个班"},
        {SampleSize::Large, u"large", u"大型学校：6个年级，60个班"},
    };
    std::vector<SampleChoice> choices;
    for (const Size& s : sizes) {
        // false comes before true, so each size yields its plain row before its tight one, keyed
        // for example "small" then "small-tight".
        for (const bool tight : {false, true}) {
            SampleChoice c;
            c.key = QString::fromUtf16(s.key) + (tight ? u"-tight"_s : QString());
            c.caption = QString::fromUtf16(s.caption) + (tight ? u"（紧凑：每节都排满）"_s : QString());
            c.options.size = s.size;
            c.options.tight = tight;
            choices.push_back(c);
        }
    }
    return choices;
}

QString FreeSampleName(const QSqlDatabase& db, const SampleOptions& options) {
    const QString base = DefaultSampleName(options);
    // n = 1 tries the default name as is, n = 2 appends "2", and so on up to 999. Any refusal
    // other than the name-exists message, an empty-name refusal for example, ends the search with
    // an empty string at once.
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? base : base + QString::number(n);
        const QString refusal = CheckNewName(db, name);
        if (refusal.isEmpty()) return name;
        if (refusal != QStringView(kNameExistsMessage)) return {};
    }
    return {};
}

}  // namespace kelvora::projects
