#include "check/baseline.h"

#include "scan/utf8_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tavrel {

FindingIdentity identity_of(const Finding &finding)
{
    // In the form the baseline file can hold, so that a finding of a file
    // whose name is no UTF-8 matches its record.
    return {std::string(info(finding.check).name), with_bad_bytes_replaced(finding.file),
            with_bad_bytes_replaced(finding.target ? *finding.target : finding.related.value_or(""))};
}

std::string fingerprint_of(const FindingIdentity &identity, std::size_t occurrence)
{
    // 64-bit FNV-1a over the identity's texts, each ended by its length so
    // that no two identities run together into the same bytes.
    std::uint64_t hash = 0xCBF29CE484222325ull;
    const auto add = [&](std::string_view text) {
        for (const char c : text)
            hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
        for (std::size_t size = text.size(), byte = 0; byte < sizeof size; ++byte, size >>= 8)
            hash = (hash ^ (size & 0xFF)) * 0x100000001B3ull;
    };
    const auto &[check, file, subject] = identity;
    add(check);
    add(file);
    add(subject);
    static constexpr char digits[] = "0123456789abcdef";
    std::string fingerprint(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4)
        fingerprint[std::size_t(i)] = digits[hash & 0xF];
    return fingerprint + ":" + std::to_string(occurrence + 1);
}

Baseline baseline_of(const Findings &findings)
{
    Baseline baseline;
    for (const Finding &finding : findings)
        ++baseline.counts[identity_of(finding)];
    return baseline;
}

std::string baseline_json(const Baseline &baseline)
{
    // Sorted by file first, so that a file's findings stand together.
    std::map<std::tuple<std::string_view, std::string_view, std::string_view>, std::size_t> by_file;
    // The keys are views into the strings of baseline.counts, which stays unchanged while they are
    // in use.
    for (const auto &[identity, count] : baseline.counts)
        by_file.emplace(std::tuple<std::string_view, std::string_view, std::string_view>(
                            std::get<1>(identity), std::get<0>(identity), std::get<2>(identity)),
                        count);
    std::string text = "{\n  \"tool\": \"tavrel\",\n  \"baseline\": 1,\n  \"findings\": [";
    bool first = true;
    for (const auto &[key, count] : by_file) {
        const auto &[file, check, subject] = key;
        nlohmann::ordered_json entry = {{"check", check}, {"file", file}, {"subject", subject}};
        if (count > 1)
            entry["count"] = count;
        text += first ? "\n    " : ",\n    ";
        // Text that is not valid UTF-8 gets replacement characters; the default handler would
        // throw.
        text += entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        first = false;
    }
    text += first ? "]\n}\n" : "\n  ]\n}\n";
    return text;
}

namespace {

// A JSON value by its kind only: a baseline's entry may be nested beyond any
// depth that printing it could follow.
std::string_view kind_of(const nlohmann::json &value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return "a number";
    default: return "a value";
    }
}

bool is_string_member(const nlohmann::json &entry, std::string_view key)
{
    const auto member = entry.find(key);
    return member != entry.end() && member->is_string();
}

// The count of an entry: a whole number from 1 up, 1 when not given;
// nothing when it is anything else.
std::optional<std::size_t> count_of(const nlohmann::json &entry)
{
    const auto member = entry.find("count");
    if (member == entry.end())
        return 1;
    if (!member->is_number_unsigned())
        return std::nullopt;
    const auto count = member->get<std::uint64_t>();
    if (count < 1)
        return std::nullopt;
    return std::size_t(std::min<std::uint64_t>(count, std::numeric_limits<std::size_t>::max()));
}

} // namespace

std::optional<Baseline> parse_baseline(std::string_view json, std::string &error)
{
    const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("baseline")
        || !document.contains("findings") || !document["findings"].is_array()) {
        error = "not a tavrel baseline";
        return std::nullopt;
    }
    // Only the whole number 1: true, 1.9 and "1" are no version of it.
    const nlohmann::json &version = document["baseline"];
    if (!version.is_number_integer() || version.get<std::int64_t>() != 1) {
        error = "not a tavrel baseline of version 1 (\"baseline\" is " + std::string(kind_of(version))
            + (version.is_number() ? " other than 1" : "") + ")";
        return std::nullopt;
    }
    Baseline baseline;
    std::size_t place = 0;
    for (const nlohmann::json &entry : document["findings"]) {
        ++place;
        const std::optional<std::size_t> count = entry.is_object() ? count_of(entry) : std::nullopt;
        const auto subject = entry.is_object() ? entry.find("subject") : entry.end();
        if (!count || !is_string_member(entry, "check") || !is_string_member(entry, "file")
            || (subject != entry.end() && !subject->is_string())) {
            error = "finding " + std::to_string(place) + " of the baseline (" + std::string(kind_of(entry))
                + ") lacks its check, file, subject or count";
            return std::nullopt;
        }
        std::size_t &recorded = baseline.counts[{entry["check"].get<std::string>(), entry["file"].get<std::string>(),
                                                 subject != entry.end() ? subject->get<std::string>() : std::string()}];
        // A count past what can be counted stays at the most.
        recorded = *count > std::numeric_limits<std::size_t>::max() - recorded ? std::numeric_limits<std::size_t>::max()
                                                                              : recorded + *count;
    }
    return baseline;
}

BaselineComparison compare_with_baseline(Findings findings, const Baseline &baseline)
{
    BaselineComparison comparison;
    std::map<FindingIdentity, std::size_t> left = baseline.counts;
    // Taken from the front, so that the findings given are freed as they go
    // into the two lists.
    for (; !findings.empty(); findings.pop_front()) {
        const Finding &finding = findings.front();
        const auto recorded = left.find(identity_of(finding));
        if (recorded != left.end() && recorded->second > 0) {
            --recorded->second;
            comparison.known_findings.push_back(finding);
        } else {
            comparison.new_findings.push_back(finding);
        }
    }
    for (const auto &[identity, count] : left)
        if (count > 0)
            comparison.gone.emplace_back(identity, count);
    return comparison;
}

} // namespace tavrel
