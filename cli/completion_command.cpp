#include "cli/completion_command.h"

#include "cli/command_support.h"
#include "cli/output.h"
#include "platform/console.h"
#include "text/text.h"

namespace cli {
namespace {

// Where the scripts list the subcommands of the table.
constexpr std::string_view CommandsMark = "@COMMANDS@";

// Channel names come from 'sendora channels' at each completion, one a line
// (a name may hold blanks), so the user's own rows are offered too. Those
// names, like the settings', are the settings file's and anyone's to write:
// they are matched as plain text, never handed to compgen -W, which would
// expand a "$(...)" or a `...` in them and run it.
constexpr std::string_view BashScript = R"script(# bash completion for sendora
# Every line of standard input that begins with $cur, as it is.
_sendora_lines() {
    local line
    COMPREPLY=()
    while IFS= read -r line; do
        [[ $line == "$cur"* ]] && COMPREPLY+=("$line")
    done
}

_sendora() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local commands="@COMMANDS@"
    if [[ $COMP_CWORD -eq 1 ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi
    case $prev in
        --form) COMPREPLY=($(compgen -W "rund firkant" -- "$cur")); return ;;
        --output) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --next|--days|--format|--at) COMPREPLY=(); return ;;
    esac
    local options=""
    case ${COMP_WORDS[1]} in
        now) options="--next --format --link --raw" ;;
        rest) options="--raw" ;;
        icon) options="--form" ;;
        waybar) options="--format --raw" ;;
        xmltv) options="--days --output --no-download" ;;
        guide) options="--at --next" ;;
        find) options="--days" ;;
        channels) COMPREPLY=($(compgen -W "--help" -- "$cur")); return ;;
        completion) COMPREPLY=($(compgen -W "bash zsh --help" -- "$cur")); return ;;
        config)
            if [[ $COMP_CWORD -eq 2 ]]; then
                _sendora_lines < <(sendora config 2>/dev/null | sed -e 's/=.*//' -e 's/ is .*//')
            fi
            return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
    else
        _sendora_lines < <(sendora channels 2>/dev/null | cut -f1)
    fi
}
complete -F _sendora sendora
)script";

constexpr std::string_view ZshScript = R"script(#compdef sendora
# zsh completion for sendora

_sendora_channels() {
    local -a channels
    channels=(${(f)"$(sendora channels 2>/dev/null | cut -f1)"})
    compadd -a channels
}

_sendora_settings() {
    local -a names
    names=(${(f)"$(sendora config 2>/dev/null | sed -e 's/=.*//' -e 's/ is .*//')"})
    compadd -a names
}

_sendora() {
    local curcontext=$curcontext state line
    local -a commands
    commands=(
@COMMANDS@    )
    _arguments -C '(- *)--help[how to call sendora]' '(- *)--version[the version]' \
        '1:command:->command' '*::argument:->argument'
    case $state in
        command) _describe -t commands 'sendora command' commands ;;
        argument)
            case $words[1] in
                now) _arguments '--next[a later show]:number:' '--format[the template]:template:' \
                         '--link[the channel'"'"'s page too]' '--raw[the meter'"'"'s exact text]' \
                         '--help' '*:channel:_sendora_channels' ;;
                rest) _arguments '--raw[the meter'"'"'s exact text]' '--help' '*:channel:_sendora_channels' ;;
                icon) _arguments '--form[the logo'"'"'s shape]:form:(rund firkant)' '--help' \
                          '*:channel:_sendora_channels' ;;
                waybar) _arguments '--format[the template]:template:' '--raw[the meter'"'"'s exact text]' \
                            '--help' '*:channel:_sendora_channels' ;;
                fetch) _arguments '--help' '*:channel:_sendora_channels' ;;
                xmltv) _arguments '--days[how many days]:days:(1 2 3 4 5 6 7)' '--output[the file]:file:_files' \
                           '--no-download[only the files there]' '--help' '*:channel:_sendora_channels' ;;
                guide) _arguments '--at[a time of the listing day]:time (HH\:MM):' \
                           '--next[how many next shows]:number:(0 1 2 3 4 5 6 7 8 9)' '--help' \
                           '*:channel:_sendora_channels' ;;
                find) _arguments '--days[how many days]:days:(1 2 3 4 5 6 7)' '--help' '1:text:' \
                          '*:channel:_sendora_channels' ;;
                config) _arguments '--help' '1:setting:_sendora_settings' '2:value:' ;;
                completion) _arguments '--help' '1:shell:(bash zsh)' ;;
                channels) _arguments '--help' ;;
            esac ;;
    esac
}

_sendora "$@"
)script";

}  // namespace

std::string CompletionScript(std::string_view shell) {
    std::string script, commands;
    if (shell == "bash") {
        script = BashScript;
        for (const Subcommand* command : Subcommands())
            commands.append(commands.empty() ? "" : " ").append(command->word);
    } else if (shell == "zsh") {
        script = ZshScript;
        for (const Subcommand* command : Subcommands()) {
            const char* summary = command->shortSummary != nullptr ? command->shortSummary : command->summary;
            commands.append("        '").append(command->word).append(":");
            commands.append(text::ReplaceEvery(summary, "'", "'\"'\"'")).append("'\n");
        }
    } else {
        return {};
    }
    return text::ReplaceEvery(script, CommandsMark, commands);
}

namespace {

int RunCompletion(const Arguments& arguments) {
    std::string script = CompletionScript(arguments.channels.front());
    if (script.empty()) {
        PrintError("completion is for bash or zsh, not \"" + arguments.channels.front() + "\"");
        return ExitUsage;
    }
    platform::WriteStandardOutput(script);
    return ExitAnswer;
}

}  // namespace

extern const Subcommand CompletionCommand = {
    .word = "completion",
    .synopsis = "completion bash|zsh",
    .summary = "the shell completion script",
    .fewestArguments = 1,
    .mostArguments = 1,
    .tooFew = "completion needs a shell: bash or zsh",
    .tooMany = "completion takes one shell: bash or zsh",
    .help =
        "Usage: sendora completion bash|zsh\n"
        "The completion script of the shell: commands, options, and the channel names of\n"
        "'sendora channels'. The package installs both; by hand, for bash:\n"
        "  source <(sendora completion bash)\n"
        "and for zsh, in a folder of $fpath:\n"
        "  sendora completion zsh > ~/.zfunc/_sendora\n",
    .run = RunCompletion,
};

}  // namespace cli
