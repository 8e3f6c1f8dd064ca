#include "go/go_run.h"

#include "links/link_model.h"
#include "report/page_fragments.h"
#include "scan/topic_inventory.h"
#include "scan/topic_scan.h"
#include "scan/fork_join.h"
#include "scan/topic_locations.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <stop_token>
#include <utility>

namespace tavrel {

namespace {

// Ends the report writing when the run is asked to stop.
struct StopWriting
{};

// Stops a stop source however the scope ends.
struct StopAtEnd
{
    std::stop_source &source;
    ~StopAtEnd() { source.request_stop(); }
};

// Whether a later change of the file must change its times: a write takes
// the times anew, so a file whose times both lie before the settling time
// cannot keep them.
bool settled(const std::optional<FileIdentity> &identity, std::int64_t settled_before)
{
    return identity && identity->modified < settled_before && identity->changed < settled_before;
}

// The identity of every topic file, taken before any is read, so that a
// write during the reading shows as a change to the next GO.
std::vector<std::optional<FileIdentity>> identities_of(const TopicInventory &inventory, std::string_view topics_root,
                                                       std::stop_token stop)
{
    constexpr std::size_t files_per_share = 256;
    std::vector<std::optional<FileIdentity>> identities(inventory.size());
    std::atomic<std::size_t> next{0};
    // The scan lists the files folder by folder: each share looks its
    // folder up once.
    const auto take_identities = [&] {
        for (std::size_t begin;
             !stop.stop_requested() && (begin = next.fetch_add(files_per_share)) < identities.size();) {
            std::optional<FolderOfFiles> folder;
            for (std::size_t i = begin; i < std::min(begin + files_per_share, identities.size()); ++i) {
                if (i == begin || inventory.folder_list[i] != inventory.folder_list[i - 1])
                    folder.emplace(std::string(topics_root) + inventory.folder_list[i]);
                identities[i] = folder->identity_of(inventory.file_list[i]);
            }
        }
    };
    fork_join(inventory.size() > files_per_share, take_identities, take_identities);
    return identities;
}

std::string file_key(const TopicInventory &inventory, std::size_t topic)
{
    return inventory.folder_list[topic] + inventory.file_list[topic];
}

// The earlier GO's topic of a file named by folder prefix and file name.
std::optional<std::uint32_t> earlier_topic_of_file(const KeptRead &earlier, const std::string &key)
{
    const auto found = earlier.file_topics->topic_of_file.find(key);
    if (found == earlier.file_topics->topic_of_file.end())
        return std::nullopt;
    return found->second;
}

// Whether the scan found the files the earlier GO read, in its order.
bool same_topic_files(const TopicInventory &inventory, const TopicInventory &before)
{
    return inventory.file_list == before.file_list && inventory.folder_list == before.folder_list;
}

// Every topic folder the scan lists, in its order.
std::vector<std::string> listed_folders(const ProjectPaths &paths)
{
    std::vector<std::string> folders;
    for (const TopicFolder &folder : paths.topic_folders)
        folders.push_back(folder.folder);
    for (const TopicFolder &folder : paths.declared_topic_folders)
        folders.push_back(folder.folder);
    return folders;
}

// The identities of the topic folders' entries, taken before they are
// listed; none where a folder has none to give.
std::vector<FileIdentity> folder_identities_of(const std::vector<std::string> &folders)
{
    std::vector<FileIdentity> identities;
    for (const std::string &folder : folders) {
        const auto identity = folder_entries_identity(folder);
        if (!identity)
            return {};
        identities.push_back(*identity);
    }
    return identities;
}

// The topics an earlier GO read, their link targets shared: what reading
// its files again gives where none of them changed.
TopicInventory taken_over(const TopicInventory &before)
{
    TopicInventory inventory;
    inventory.topic_list = before.topic_list;
    inventory.file_list = before.file_list;
    inventory.link_lists = LinkLists::sharing(before.link_lists);
    inventory.title_list = before.title_list;
    inventory.folder_list = before.folder_list;
    inventory.links_found = before.links_found;
    return inventory;
}

// Whether a topic read again says what the earlier GO's topic said.
bool same_read(const TopicInventory &inventory, const TopicLocations *locations, std::size_t topic,
               const KeptRead &earlier, std::size_t earlier_topic)
{
    const TopicTable &before = *earlier.topics;
    const auto links = inventory.link_lists[topic];
    const auto links_before = before.links(earlier_topic);
    if (inventory.title_list[topic] != before.title(earlier_topic)
        || !std::equal(links.begin(), links.end(), links_before.begin(), links_before.end()))
        return false;
    if (!locations || !earlier.locations)
        return true;
    const auto positions = locations->links_of(topic);
    const auto positions_before = earlier.locations->links_of(earlier_topic);
    return locations->title_tags[topic] == earlier.locations->title_tags[earlier_topic]
        && locations->links_cut[topic] == earlier.locations->links_cut[earlier_topic]
        && std::equal(positions.begin(), positions.end(), positions_before.begin(), positions_before.end());
}

// Reads the topic files whose identity is not the one the earlier GO kept
// and takes the other topics over from it, leaving the inventory and the
// locations as reading every file would.
std::optional<ReadFailure> read_changed_topic_files(TopicInventory &inventory, std::string_view topics_root,
                                                    const std::vector<std::optional<FileIdentity>> &identities,
                                                    const KeptRead &earlier, TopicLocations *locations,
                                                    const GoOptions &options, const TopicTextVisitor &on_text,
                                                    ReadChanges &changes, bool &same_files)
{
    const std::size_t count = inventory.size();
    changes.over_earlier = true;
    changes.earlier_topic.assign(count, -1);
    const TopicInventory &inventory_before = earlier.topics->inventory();
    same_files = changes.listing_taken_over || same_topic_files(inventory, inventory_before);
    std::vector<std::int32_t> matched(count, -1); // the earlier topic of the same file
    std::vector<std::uint8_t> still_there(earlier.topics->size(), 0);
    TopicInventory to_read;
    std::vector<std::size_t> read_topic; // per entry of to_read
    for (std::size_t topic = 0; topic < count; ++topic) {
        const auto found = same_files ? std::optional<std::uint32_t>(std::uint32_t(topic))
                                      : earlier_topic_of_file(earlier, file_key(inventory, topic));
        if (found) {
            const std::uint32_t before = *found;
            matched[topic] = std::int32_t(before);
            still_there[before] = 1;
            const std::optional<FileIdentity> &identity_before = earlier.identities[before];
            if (earlier.settled[before] && identity_before && identities[topic] == identity_before) {
                changes.earlier_topic[topic] = std::int32_t(before);
                continue;
            }
        }
        to_read.add_topic_file(inventory.file_list[topic], inventory.folder_list[topic]);
        read_topic.push_back(topic);
    }
    for (std::size_t before = 0; before < still_there.size(); ++before)
        if (!still_there[before])
            changes.removed.push_back(file_key(earlier.topics->inventory(), before));

    TopicLocations read_locations;
    const TopicTextVisitor on_read_text = on_text
        ? TopicTextVisitor([&](std::size_t entry, std::string_view text) { on_text(read_topic[entry], text); })
        : TopicTextVisitor();
    if (auto failure =
            read_topic_files(to_read, topics_root, locations ? &read_locations : nullptr, on_read_text, options.stop)) {
        failure->index = read_topic[failure->index];
        return failure;
    }
    if (options.stop.stop_requested())
        return std::nullopt;
    changes.files_read = to_read.size();

    // Joined in topic order, as the reader itself joins its runs of files.
    if (locations) {
        *locations = {};
        locations->first_link.push_back(0);
    }
    // The same files: the earlier topics taken over at once (with the
    // listing, already), and those read again put in their places.
    if (same_files && !changes.listing_taken_over)
        inventory = taken_over(inventory_before);
    std::size_t entry = 0;
    for (std::size_t topic = 0; topic < count; ++topic) {
        const bool taken_over = changes.earlier_topic[topic] >= 0;
        const TopicInventory &source = taken_over ? inventory_before : to_read;
        const TopicLocations *source_locations = taken_over ? earlier.locations.get() : &read_locations;
        const std::size_t at = taken_over ? std::size_t(changes.earlier_topic[topic]) : entry++;
        if (!same_files) {
            for (const std::string_view target : source.link_lists[at])
                inventory.add_link(topic, target);
            inventory.set_title(topic, source.title_list[at]);
            inventory.set_topic_id(topic, source.topic_list[at]);
        } else if (!taken_over) {
            inventory.links_found +=
                std::int32_t(source.link_lists[at].size()) - std::int32_t(inventory_before.link_lists[topic].size());
            inventory.link_lists.replace(topic, source.link_lists[at]);
            inventory.set_title(topic, source.title_list[at]);
            inventory.set_topic_id(topic, source.topic_list[at]);
        }
        if (locations) {
            const auto positions = source_locations->links_of(at);
            locations->title_tags.push_back(source_locations->title_tags[at]);
            locations->links_cut.push_back(source_locations->links_cut[at]);
            locations->link_targets.insert(locations->link_targets.end(), positions.begin(), positions.end());
            locations->first_link.push_back(locations->link_targets.size());
        }
        if (taken_over) {
            if (options.topic_taken_over)
                options.topic_taken_over(topic, at);
            continue;
        }
        const std::int32_t before = matched[topic];
        if (before < 0)
            changes.added.push_back(file_key(inventory, topic));
        else if (identities[topic] != earlier.identities[std::size_t(before)]
                 || !same_read(inventory, locations, topic, earlier, std::size_t(before)))
            changes.changed.push_back(file_key(inventory, topic));
        else
            continue;
        changes.changed_topics.push_back(std::uint32_t(topic));
    }
    return std::nullopt;
}

// Whether a re-run found the topic files the earlier GO read, in its order,
// each with the identity it had.
bool topics_unchanged(const ReadChanges &changes, const KeptRead &earlier)
{
    if (changes.files_read != 0 || !changes.added.empty() || !changes.removed.empty()
        || changes.earlier_topic.size() != earlier.topics->size())
        return false;
    for (std::size_t topic = 0; topic < changes.earlier_topic.size(); ++topic)
        if (changes.earlier_topic[topic] != std::int32_t(topic))
            return false;
    return true;
}

// What this GO read, for a later one; the files' topics taken over from
// same_files_as, an earlier GO that found the same files.
std::shared_ptr<KeptRead> kept_read(std::string_view topics_root, std::shared_ptr<const TopicTable> topics,
                                    std::shared_ptr<const TopicLocations> locations,
                                    std::vector<std::optional<FileIdentity>> identities, std::int64_t settled_before,
                                    const KeptRead *same_files_as)
{
    auto kept = std::make_shared<KeptRead>();
    kept->topics_root = topics_root;
    kept->settled.reserve(identities.size());
    for (const std::optional<FileIdentity> &identity : identities)
        kept->settled.push_back(settled(identity, settled_before) ? 1 : 0);
    kept->identities = std::move(identities);
    kept->topics = std::move(topics);
    kept->locations = std::move(locations);
    if (same_files_as) {
        kept->file_topics = same_files_as->file_topics;
        return kept;
    }
    const TopicInventory &inventory = kept->topics->inventory();
    auto file_topics = std::make_shared<KeptRead::FileTopics>();
    file_topics->topic_of_file.reserve(inventory.size());
    for (std::size_t topic = 0; topic < inventory.size(); ++topic) {
        const std::string_view key = file_topics->keys.keep(file_key(inventory, topic));
        file_topics->topic_of_file.emplace(key, std::uint32_t(topic));
    }
    kept->file_topics = std::move(file_topics);
    return kept;
}

} // namespace

std::string_view GoOutcome::failure_message() const
{
    switch (status) {
    case GoStatus::folder_unreadable:
        return folder_failure_message;
    case GoStatus::file_unreadable:
        return file_failure_message;
    default:
        return {};
    }
}

GoOutcome run_go(std::string_view folder_text, const GoProgress &progress, const GoOptions &options)
{
    GoOutcome outcome;
    const auto stopped = [&] {
        if (!options.stop.stop_requested())
            return false;
        outcome.status = GoStatus::stopped;
        return true;
    };
    outcome.paths = make_project_paths(folder_text);
    auto project_file = std::make_shared<ProjectFile>(read_project_file(outcome.paths));
    // The project file names topic folders: without it topics would be
    // missing and their links shown as broken.
    if (project_file->state == ProjectFile::State::unreadable) {
        outcome.status = GoStatus::file_unreadable;
        outcome.failure = ReadFailure{0, path_in_project(outcome.paths, project_file->name), project_file->error};
        outcome.project_file = std::move(project_file);
        return outcome;
    }
    outcome.paths.declared_topic_folders = declared_topic_folders(outcome.paths, *project_file);
    outcome.project_file = std::move(project_file);
    // Before the listing: a file changed after this moment is never settled.
    const std::int64_t listed_at = options.keep_read || options.earlier ? file_clock_now() : 0;
    std::vector<std::string> folders;
    std::vector<FileIdentity> folder_identities;
    if (options.keep_read || options.earlier) {
        folders = listed_folders(outcome.paths);
        folder_identities = folder_identities_of(folders);
    }
    // An earlier GO is taken over when it read the same Topics folder, and
    // recorded locations if this GO records them.
    const KeptRead *earlier = options.earlier.get();
    if (earlier
        && (earlier->topics_root != outcome.paths.topics_root || (options.record_locations && !earlier->locations)))
        earlier = nullptr;
    // Folders whose entries kept their identity list as they did: the
    // earlier listing is taken over, with the topics read from its files.
    const bool listing_as_before = earlier && !folder_identities.empty() && earlier->listed_folders == folders
        && earlier->folder_identities == folder_identities;
    // A run that needs nothing between the scan and the reading reads each
    // topic file as soon as the listing finds it.
    const bool read_while_listing = !progress.scanned && !progress.topic_read && !options.topic_text_read
        && !options.record_locations && !options.keep_read && !options.earlier;
    std::optional<ReadFailure> read_failure;
    TopicInventory inventory;
    if (listing_as_before) {
        inventory = taken_over(earlier->topics->inventory());
        outcome.changes.listing_taken_over = true;
    } else if (auto failure = read_while_listing
                   ? scan_and_read_project(inventory, outcome.paths, read_failure, options.stop)
                   : scan_project(inventory, outcome.paths, options.stop)) {
        outcome.status = GoStatus::folder_unreadable;
        outcome.failure = ReadFailure{inventory.size(), std::move(failure->path), std::move(failure->reason)};
        return outcome;
    }
    outcome.topic_count = inventory.size();
    // A scan that was stopped may have found nothing yet.
    if (stopped())
        return outcome;
    if (inventory.size() == 0) {
        outcome.status = GoStatus::no_topic_files;
        return outcome;
    }
    if (progress.scanned)
        progress.scanned(outcome.paths, inventory.size());

    auto locations = options.record_locations ? std::make_shared<TopicLocations>() : nullptr;
    std::atomic<std::size_t> topics_read{0};
    TopicTextVisitor on_text = options.topic_text_read;
    if (progress.topic_read)
        on_text = [&](std::size_t topic, std::string_view text) {
            if (options.topic_text_read)
                options.topic_text_read(topic, text);
            progress.topic_read(++topics_read);
        };
    std::vector<std::optional<FileIdentity>> identities;
    if (options.keep_read || options.earlier)
        identities = identities_of(inventory, outcome.paths.topics_root, options.stop);
    bool same_files = false;
    if (read_while_listing) {
        outcome.failure = std::move(read_failure);
        outcome.changes.files_read = inventory.size();
    } else if (earlier)
        outcome.failure = read_changed_topic_files(inventory, outcome.paths.topics_root, identities, *earlier,
                                                   locations.get(), options, on_text, outcome.changes, same_files);
    else {
        outcome.failure =
            read_topic_files(inventory, outcome.paths.topics_root, locations.get(), on_text, options.stop);
        outcome.changes.files_read = inventory.size();
    }
    if (outcome.failure) {
        outcome.status = GoStatus::file_unreadable;
        return outcome;
    }
    if (stopped())
        return outcome;
    // A re-run that found every topic file as it was keeps the earlier
    // topics, model and page: they would come out the same.
    const bool topics_as_before = earlier && earlier->model && topics_unchanged(outcome.changes, *earlier);
    if (topics_as_before && locations)
        outcome.locations = earlier->locations;
    else
        outcome.locations = std::move(locations);

    // With the same files, the earlier model is updated where the changed
    // topics' links lead, and the earlier page where its rows change.
    const LinkModel *model_before = same_files && earlier->model ? earlier->model.get() : nullptr;
    const auto topics = topics_as_before ? earlier->topics
        : model_before ? std::make_shared<const TopicTable>(std::move(inventory), earlier->model->topic_table())
                       : std::make_shared<const TopicTable>(std::move(inventory));
    std::shared_ptr<const LinkModel> model;
    std::shared_ptr<const ReportPage> page;
    bool page_stopped = false;
    std::stop_source go_done;
    const auto tell_topics_read = [&] {
        if (options.topics_read)
            options.topics_read(outcome, *topics, go_done.get_token());
    };
    const auto build_model_and_page = [&] {
        const StopAtEnd done_at_end{go_done};
        if (topics_as_before)
            model = earlier->model;
        else if (model_before)
            model = LinkModel::updated(topics, *model_before, outcome.changes.changed_topics);
        const bool model_updated = bool(model) && !topics_as_before;
        if (!model)
            model = std::make_shared<const LinkModel>(topics);
        if (!options.build_page)
            return;
        if (topics_as_before && earlier->page && earlier->project_path_text == outcome.paths.project_path_text) {
            page = earlier->page;
            return;
        }
        const TopicProgress on_topic = [&](std::size_t row) {
            if (options.stop.stop_requested())
                throw StopWriting{};
            if (progress.topic_reported)
                progress.topic_reported(row);
        };
        try {
            page = std::make_shared<const ReportPage>(
                model_updated && earlier->page
                    ? updated_report(*earlier->page, *model_before, *model, outcome.paths.project_path_text, on_topic)
                    : build_report(*model, outcome.paths.project_path_text, on_topic));
        } catch (const StopWriting &) {
            page_stopped = true;
        }
    };
    fork_join(bool(options.topics_read), build_model_and_page, tell_topics_read);
    if (page_stopped) {
        outcome.status = GoStatus::stopped;
        return outcome;
    }
    if (options.keep_read) {
        auto kept = kept_read(outcome.paths.topics_root, topics, outcome.locations, std::move(identities),
                              listed_at - std::int64_t(options.settling_time.count()), same_files ? earlier : nullptr);
        kept->model = model;
        kept->page = page;
        kept->project_path_text = outcome.paths.project_path_text;
        // A folder changed within a tick of the file clock keeps its times:
        // they must lie a fifth of a second back at least, whatever the
        // files' rule.
        const auto folder_settling =
            std::max<std::chrono::nanoseconds>(options.settling_time, std::chrono::milliseconds(200));
        const std::int64_t settled_before = listed_at - std::int64_t(folder_settling.count());
        if (std::all_of(folder_identities.begin(), folder_identities.end(),
                        [&](const FileIdentity &identity) { return settled(identity, settled_before); })) {
            kept->listed_folders = std::move(folders);
            kept->folder_identities = std::move(folder_identities);
        }
        outcome.kept = std::move(kept);
    }
    outcome.page = std::move(page);
    outcome.model = std::move(model);
    outcome.status = GoStatus::report_built;
    return outcome;
}

} // namespace tavrel
