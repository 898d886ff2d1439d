#!/usr/bin/python3
"""Writes the seeds of settings_fuzz into DIR: one settings file per record
family (every window family, named filters and the three filter records,
external commands, the column sets, viewer positions, table widths, the
lists, histories, maps and folder lines, fonts, the placement, the combo
sizes, the usage counters), each with a few records and a damaged one, a
UTF-16 file, and files that hold more records of a family than a load
takes.

    make-settings-seeds.py DIR
"""
import os
import sys

FILTER_FIELDS = ["FILTER_NAME=Docs", "FILE_YES_FILTER_TYPE=FALSE", "FILE_MASK=*.doc;*.odt",
                 "FILE_SIZE_MIN=10", "FILE_SIZE_MAX=999999", "FILE_MOD_TIME_FROM=02/03/2021 04:05:06",
                 "FILE_CREATE_TIME_TO=Invalid DateTime", "EXCLUDE_HIDDEN=TRUE",
                 "EXCLUDE_STREAMS=true", "NOT_A_FIELD=x"]
WINDOW_PREFIXES = ["COLUMNSSET_DOCUMENTS2LOAD_", "DOCUMENTS2LOAD_", "INFOWNDHEIGHT_DOCUMENTS2LOAD_",
                   "INFOWNDVISIBILITY_DOCUMENTS2LOAD_", "INIT_OFFSET_DOCUMENTS2LOAD_",
                   "SELECTED_DOCUMENTS2LOAD_", "SPLIT_DOCUMENTS2LOAD_", "TABS_NAME_DOCUMENTS2LOAD_",
                   "TABS_NEXTPART_DOCUMENTS2LOAD_", "TABS_PATH_DOCUMENTS2LOAD_",
                   "TABS_PERMANENTNAME_DOCUMENTS2LOAD_", "THUMB_SIZE_DOCUMENTS2LOAD_",
                   "VIEW_MODE_DOCUMENTS2LOAD_"]
WINDOW_VALUES = {
    "COLUMNSSET_DOCUMENTS2LOAD_": ("0_1_COLUMN_SIZE", "FALSE,60,2,32866,3,3"),
    "DOCUMENTS2LOAD_": ("0_1", "/home/user"),
    "INFOWNDHEIGHT_DOCUMENTS2LOAD_": ("0_0", "77"),
    "INFOWNDVISIBILITY_DOCUMENTS2LOAD_": ("0_1", "1,0,1,1,0,1,"),
    "INIT_OFFSET_DOCUMENTS2LOAD_": ("1_0", "18446744073709551615"),
    "SELECTED_DOCUMENTS2LOAD_": ("1", "TRUE"),
    "SPLIT_DOCUMENTS2LOAD_": ("0", "33.333333"),
    "TABS_NAME_DOCUMENTS2LOAD_": ("0_2", "third tab"),
    "TABS_NEXTPART_DOCUMENTS2LOAD_": ("0", "2"),
    "TABS_PATH_DOCUMENTS2LOAD_": ("0_0", "/tmp"),
    "TABS_PERMANENTNAME_DOCUMENTS2LOAD_": ("0_1", "TRUE"),
    "THUMB_SIZE_DOCUMENTS2LOAD_": ("2_1", "99"),
    "VIEW_MODE_DOCUMENTS2LOAD_": ("1_0", "TextViewer"),
}


def families():
    out = {}
    out["named-filters"] = ["VEC_FILTERS_%d_%s" % (n, f) for n in (0, 3) for f in FILTER_FIELDS]
    for record in ("SEARCH_FILTER", "INDEX_FILTER", "CLASS_FILTER"):
        out[record.lower()] = ["%s_%s" % (record, f) for f in FILTER_FIELDS]
    out["external-commands"] = ["EXTERNAL_COMMAND_%d_%s" % (n, f) for n in (0, 2) for f in
                                ("TITLE=Edit", "COMMAND=/usr/bin/vi", "ARGUMENTS=${FullPath}",
                                 "INITIALDIR=/tmp", "EXECUTETHROUGHTSHELL=true",
                                 "CLOSESHELLWND=TRUE")] + ["EXTERNAL_COMMAND_x_TITLE=bad"]
    for prefix in WINDOW_PREFIXES:
        at, value = WINDOW_VALUES[prefix]
        out["window-" + prefix.lower().rstrip("_")] = [
            "%s%s=%s" % (prefix, at, value), "%s9_%s=%s" % (prefix, at, value),
            "%s=%s" % (prefix, value), "%s4294967296_0=x" % prefix]
    out["column-sets"] = ["COLUMN_NAME=true,200", "COLUMN_TYPE=TRUE,130,0,32961,7,7",
                          "COLUMN_NOPE=x", "FINDFILEDLG_COLUMN_SIZE=FALSE,50,2",
                          "FINDFILEDLG_COLUMN_NAME=,,,,"]
    out["viewer-positions"] = ["VIEWER_VIEW_POS=/a,b.txt,1,2,3,4,5", "VIEWER_VIEW_POS=/b,1,2",
                               "VIEWER_VIEW_POS=,,,,,"]
    out["table-widths"] = ["TABLE_COLUMNS_WITH=/t.csv...1,2,3", "TABLE_COLUMNS_WITH=...x"]
    for key in ("LANG", "IFILTERS", "INTERFACE_TRANSLATION", "FILE_MASKS", "FILE_SELECT_MASKS",
                "CREATE_FOLDER_LIST", "CREATE_FILE_LIST", "HOT_PATHS_LIST"):
        out["list-" + key.lower()] = ["%s=item %d" % (key, i) for i in range(3)] + [key + "="]
    out["ftps"] = ["FTPS_LIST=ftp://host:21/pub", "FTPS_LIST=ftp://u:p@h:99/!", "FTPS_LIST=nonsense"]
    for key in ("SEARCH_HISTORY", "PROJ_HISTORY", "MASK_HISTORY"):
        out["history-" + key.lower()] = ["%s=entry %d" % (key, i % 12) for i in range(14)]
    for key in ("SEARCH_EXT_FILTER", "VIEWER_EXT_FILTER", "INDEX_EXT_FILTER", "CLASS_EXT_FILTER"):
        out["map-" + key.lower()] = ['%s=txt,"<none>"' % key, '%s=pdf,"Pdf Filter"' % key,
                                     '%s="""' % key]
    for key in ("INDEX_VEC_FOLDERS", "INDEX_VEC_OBJECTS", "CLASS_VEC_FOLDERS", "CLASS_VEC_OBJECTS"):
        out["folders-" + key.lower()] = ["%s=/a,/b, ,/c," % key]
    out["fonts"] = ["VIEWER_FONT=-12,0,0,0,700,1,0,0,0,3,2,1,49,Mono",
                    "VIEW_PANEL_FONT=1,2,3," + "F" * 80]
    out["placement"] = ["MAINFRAME_PLACE=0,1,2,3,4,5,6,7,8,9", "SIZE_COMBO_PROJ=-1, 50",
                        "SIZE_COMBO_FIND=300"]
    out["usage"] = ["USAGEANALYTICS_RUNS=3", "USAGEANALYTICS_=", "USAGEANALYTICS_X=y"]
    return out


def main():
    folder = sys.argv[1]
    for name, lines in families().items():
        with open(os.path.join(folder, name + ".ini"), "w") as f:
            f.write("# a family of records\n" + "\n".join(lines) + "\n[]=\n[Profile]\nkey=1\n")
    # More records than a load takes: windows, panels, tabs and named
    # filters.
    over = 10005
    big = {
        "over-windows": ["DOCUMENTS2LOAD_%d_%d=/x" % (n, i) for n in range(over) for i in (0, 1, 2)],
        "over-tabs": ["TABS_NAME_DOCUMENTS2LOAD_0_%d=t" % t for t in range(over)],
        "over-filters": ["VEC_FILTERS_%d_FILTER_NAME=f" % n for n in range(over)],
    }
    for name, lines in big.items():
        with open(os.path.join(folder, name + ".ini"), "w") as f:
            f.write("\n".join(lines) + "\n[]=\n")
    # The form the program writes: UTF-16 with its byte-order mark.
    text = "\r\n".join(families()["named-filters"] + families()["window-documents2load"]) + "\r\n[]=\r\n"
    with open(os.path.join(folder, "utf16.ini"), "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


if __name__ == "__main__":
    main()
