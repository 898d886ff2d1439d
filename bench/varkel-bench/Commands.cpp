/*
 * Maps each command word of varkel-bench to its help text and to the function that runs it. A
 * caller takes the whole table from GetBenchCommands, picks a row by name, and calls that row's
 * run with the words that follow the command. The runners parse from args[0], so the command word
 * itself must not be in the vector: "config --plugins DIR" reaches RunConfig as {"--plugins",
 * "DIR"}. Declaring a runner in the header does not make it a command; only its row here does.
 */
#include "bench/varkel-bench/Commands.h"

// The table is a static inside the function, so it is built on the first call and every later call
// hands back the same object. The language makes that first construction happen once even if
// several threads arrive together. A table at namespace scope would lack one guarantee: code that
// runs during the start-up of another source file could reach it before it was filled. The const
// reference keeps callers from adding or reordering rows.
const std::vector<BenchCommand>& GetBenchCommands()
{
    // Each row is filled by position: name, help, run. The compiler joins neighbouring string
    // literals with nothing between them, so a help text split over lines needs its space inside
    // one of the pieces, as in "delete [--no-count] PATH...: the " before "file manager's". Some
    // names begin others, such as "console" and "console-echo", so only a comparison of the full
    // word tells them apart. The help is plain text that no parser reads, so a changed option must
    // be edited here and in the runner.
    static const std::vector<BenchCommand> commands = {
        {"selftest", "run a few base functions and print ok", RunSelfTest},
        {"walk", "[--depth N] [--threads T] PATH...: walk like a search job, print every resource",
         RunWalk},
        {"search",
         "[--case] [--word] [--scores] [--threads T] TEXT PATH...: search without an index",
         RunSearch},
        {"dupes",
         "--by size|timesize|crc32|md5 [--min N] [--read-all] [--threads T] PATH...: equal files",
         RunDupes},
        {"sizes", "[--threads T] PATH...: total bytes of the files below each path", RunSizes},
        {"classify", "--learn FILE.cls [--small] DIR... | FILE.cls... PATH...: document classes",
         RunClassify},
        {"copy",
         "[--move] [--read-along] [--layout N] [--answer A] TARGET PATH...: copy like a copy job",
         RunCopy},
        {"fileop",
         "copy|move [--answer A] [--no-count] TARGET PATH... | delete [--no-count] PATH...: the "
         "file manager's commands and jobs over a listed folder",
         RunFileOp},
        {"index",
         "--out FILE.idx [--small] [--phrase] [--temp DIR] [--threads T] PATH...: build an index "
         "file",
         RunIndex},
        {"edit",
         "[--typing N] [--burst N] [--replaces N] [--rounds N] FILE: edit and save like the "
         "text editor",
         RunEdit},
        {"config", "[--plugins DIR]: configure the search library on an empty extension map",
         RunConfig},
        {"text", "FILE...: the text a walk's processor receives from each file's filter", RunText},
        {"makedocs", "DIR MEGABYTES: write bench.doc, bench.rtf and bench.ppt for text",
         RunMakeDocs},
        {"mft", "VOLUME: read every MFT record, print record and name of each named one", RunMft},
        {"netscan", "[--depth N] FIRST LAST: scan an IPv4 range like a network job, print items",
         RunNetScan},
        {"ftp", "mkdir|touch|delete ADDRESS: one FTP file operation (exit status 0 when done)",
         RunFtp},
        {"ntfsread", "VOLUME RECORD[:STREAM]: write one stream's content, read from the volume",
         RunNtfsRead},
        {"lines",
         "[--wrap N] [--codepage CP] FILE: open like the text control, time the first screen and "
         "the full line index, print the line count",
         RunLines},
        {"find",
         "[--case] [--word] [--regex|--wildcards|--hex] [--up] TEXT FILE: repeated finds, the "
         "character offset of every match",
         RunFind},
        {"replace",
         "[same options as find] TEXT REPLACEMENT FILE OUT: replace all, save, print the count",
         RunReplace},
        {"replacefiles",
         "[--case] [--word] TEXT NEW PATH...: search as a search job does, then replace every "
         "match in the found files as Replace in Files does",
         RunReplaceFiles},
        {"sort", "[ROWS]: the result-row co-sorts against std::stable_sort", RunSort},
        {"watch", "[RENAMES]: the folder watcher's delay from a rename, and its idle CPU",
         RunWatch},
        {"job",
         "search|index|dupes|list|count|foldersizes [--types MASK] [--columns A,B] [--settings "
         "FILE] ...: run a job through the job registry, print its rows",
         RunJob},
        {"rslt",
         "--save OUT PATH | --load IN: list a folder into a results file, or print a results "
         "file's rows",
         RunRslt},
        {"rows", "[N]: cell texts of Name, Size, Type and Date modified for N result rows",
         RunRows},
        {"colfilter",
         "DIR COLUMN TEXT | --bench N: the names a column filter keeps, or filter passes over N "
         "rows against awk",
         RunColFilter},
        {"extcmd", "[N]: plan and start N external commands against xargs -n1",
         RunExtCmd},
        {"savepaths", "DIR OUT: list DIR (all levels) and write its paths as Save Paths As does",
         RunSavePaths},
        {"hexdump",
         "FILE [--row N]: the hex editor's rows of FILE (address, hex digits, characters)",
         RunHexdump},
        {"settings",
         "[--load FILE] [--fill] --save FILE: build the settings model (defaults or loaded, "
         "--fill adds 10,000 entries) and write it",
         RunSettings},
        {"archive",
         "list ARCHIVE [PREFIX] | extract DEST ITEMPATH... | create [--format NAME] [--level N] "
         "[--password P] [--he] [--volume BYTES] ARCHIVE BASE ITEM...: the archive operations",
         RunArchive},
        {"mime", "FILE [--extract NAME]: what the mail reader finds in an .eml file, or one "
                 "attachment's bytes; --bench [--rounds N] [WORK_DIR]: a 50 MB message with "
                 "20 attachments against Python's e-mail package, time and peak memory",
         RunMime},
        {"mime-throughput",
         "[--rounds N] [WORK_DIR]: read a 100 MB message and every attachment, against "
         "Python's e-mail package",
         RunMimeThroughput},
        {"smtp-send",
         "[--count N] [--size BYTES] [--rounds N]: send messages one connection each over "
         "STARTTLS to aiosmtpd, against msmtp",
         RunSmtpSend},
        {"table",
         "load FILE | save IN OUT | dedupe FILE | currency FILE: read a table file as the table "
         "editor does (first rows, then the rest), or read it whole and write it as CSV, empty "
         "its duplicate rows (against awk) or add its currency columns",
         RunTable},
        {"console", "[--shell SHELL] --type TEXT: type TEXT and Enter at a hidden shell, print its "
                    "screen", RunConsole},
        {"console-throughput", "[--lines N]: seq 1 N through the console, against script and tmux",
         RunConsoleThroughput},
        {"console-echo", "[--keys N]: keys at an idle prompt to their echo on the screen",
         RunConsoleEcho},
        {"usage",
         "[--settings FILE] [--send HOST:PORT] [--rounds N]: compose the run's usage report "
         "(1920x1080, 24-bit) over FILE's stored values, print its address, save FILE",
         RunUsage},
        {"archivejob",
         "[--format F] [--level N] [--password P] [--he] [--volume SIZE] [--no-count] DIR NAME: "
         "pack every row of DIR's listing into a new archive like the panel's archive job",
         RunArchiveJob},
        {"contentcopy",
         "[--buffer] FROM TO RESULT COPYOFF COPYCOUNT REPLOFF REPLCOUNT: splice FROM's range "
         "over TO's range into RESULT (empty: over TO) like the content-copy job",
         RunContentCopy},
    };
    // The reference stays valid until static objects are destroyed at program exit, so a caller
    // may keep it, or a pointer to one row, for the whole run. Receiving it with plain auto
    // instead of const auto& would copy the vector; that copy still works, because name and help
    // point to string literals and run to a function, none of which belong to the vector.
    return commands;
}
