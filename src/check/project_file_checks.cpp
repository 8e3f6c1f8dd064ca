/*
 * Two checks set the parsed project file against the rest of the run and report at the position of
 * the entry concerned. One gathers the uses of variables from the contents, the project file's
 * text and the topics' facts, and reports the variables left without one. The other looks up the
 * topic of each help context number and compares the numbers' values with one another.
 */
#include "check/check_engine.h"

#include "check/table_of_contents.h"
#include "check/topic_facts.h"
#include "scan/project_file.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace tavrel {

// The checks of the project file: its variables and help context numbers.

void find_unused_variables(CheckRun &run)
{
    const ProjectFile &project = run.input.project_file;
    if (project.variables.empty())
        return;
    std::vector<std::string> uses = run.input.contents.variable_uses;
    collect_variable_uses(project.text, uses);
    for (const TopicFacts &facts : run.input.topic_facts)
        uses.insert(uses.end(), facts.variable_uses.begin(), facts.variable_uses.end());
    const std::unordered_set<std::string> used(uses.begin(), uses.end());
    for (const ProjectFileEntry &variable : project.variables) {
        // Only a to z are raised before the look-up, so the gathered uses must be in that form
        // too: Version is looked up as VERSION.
        std::string name = variable.text;
        for (char &c : name)
            c = c >= 'a' && c <= 'z' ? char(c - 32) : c;
        if (!used.contains(name))
            run.add_in_file(project.name, variable.position,
                            run.message("variable ", Quoted{variable.text}, " is used nowhere"), variable.text);
    }
}

void find_help_context_faults(CheckRun &run)
{
    const ProjectFile &project = run.input.project_file;
    std::unordered_map<std::string_view, const HelpContextNumber *> first_with_value;
    for (const HelpContextNumber &number : project.help_context_numbers) {
        if (run.topics.topic_index().find(number.topic) == no_topic)
            run.add_in_file(
                project.name, number.position,
                run.message("help context number ", number.value, " names no topic: ", Quoted{number.topic}),
                number.topic);
        // The first number of a value stays in the map: with 10 on topics A, B and C, both B and C
        // are reported against A.
        const auto [entry, added] = first_with_value.try_emplace(number.value, &number);
        if (!added)
            run.add_in_file(project.name, number.position,
                            run.message("help context number ", number.value, " of topic ", Quoted{number.topic},
                                        " is also that of topic ", Quoted{entry->second->topic}),
                            number.topic);
    }
}

} // namespace tavrel
