#include "check/baseline.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace tavrel {

FindingIdentity identity_of(const Finding &finding)
{
    return {std::string(info(finding.check).name), std::string(finding.file),
            std::string(finding.target ? *finding.target : finding.related.value_or(""))};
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
        text += entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        first = false;
    }
    text += first ? "]\n}\n" : "\n  ]\n}\n";
    return text;
}

std::optional<Baseline> parse_baseline(std::string_view json, std::string &error)
{
    const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
    if (document.is_discarded() || !document.is_object() || document.value("baseline", 0) != 1
        || !document.contains("findings") || !document["findings"].is_array()) {
        error = "not a tavrel baseline";
        return std::nullopt;
    }
    Baseline baseline;
    for (const nlohmann::json &entry : document["findings"]) {
        if (!entry.is_object() || !entry.contains("check") || !entry["check"].is_string() || !entry.contains("file")
            || !entry["file"].is_string() || !entry.value("subject", nlohmann::json("")).is_string()
            || !entry.value("count", nlohmann::json(1)).is_number_integer() || entry.value("count", 1) < 1) {
            error = "a finding of the baseline lacks its check, file, subject or count: " + entry.dump();
            return std::nullopt;
        }
        baseline.counts[{entry["check"].get<std::string>(), entry["file"].get<std::string>(),
                         entry.value("subject", std::string())}] += entry.value("count", std::size_t(1));
    }
    return baseline;
}

BaselineComparison compare_with_baseline(Findings findings, const Baseline &baseline)
{
    BaselineComparison comparison;
    std::map<FindingIdentity, std::size_t> left = baseline.counts;
    for (Finding &finding : findings) {
        const auto recorded = left.find(identity_of(finding));
        if (recorded != left.end() && recorded->second > 0) {
            --recorded->second;
            comparison.known_findings.push_back(std::move(finding));
        } else {
            comparison.new_findings.push_back(std::move(finding));
        }
    }
    for (const auto &[identity, count] : left)
        if (count > 0)
            comparison.gone.emplace_back(identity, count);
    return comparison;
}

} // namespace tavrel
