/*
 * Fills an NTFS image made by mkntfs with what the reader's tests need,
 * without mounting it: folders, files of seeded bytes, named streams, sparse,
 * compressed and interleaved (fragmented) files, folders of many entries,
 * and a fragmented $MFT whose runs no longer fit into its own record.
 *
 *   ntfs-fixture IMAGE < SCRIPT
 *
 * One command a line; paths are absolute inside the volume, and the folder
 * of a new item must exist.
 *   dir PATH
 *   file PATH SIZE SEED
 *   stream PATH NAME SIZE SEED          (the file must exist)
 *   sparse PATH SIZE SEED OFFSET:LENGTH...  (data only in the pieces given)
 *   compressed PATH SIZE SEED MODE      (MODE: random, text, zeros, mixed, holes)
 *   interleave PATH1 PATH2 SIZE CHUNK SEED  (runs of the two alternate on disk)
 *   fragmented PATH SIZE CHUNK SEED     (a run per chunk)
 *   many FOLDER COUNT SIZE              (files f00000... of SIZE bytes)
 *   dosname PATH SHORT                  (a DOS name beside the file's long name)
 *   mftfrag COUNT                       (COUNT forced breaks in the $MFT; 0: as
 *                                        many as it takes for its runs to continue
 *                                        in an extension record)
 *
 * Byte i of a seeded file is byte i % 8 (least significant first) of
 * Mix(seed * 0x100000001B3 + i / 8), Mix being splitmix64's finaliser, so any
 * part of a file can be computed alone.
 */
#include <errno.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <ntfs-3g/attrib.h>
#include <ntfs-3g/dir.h>
#include <ntfs-3g/inode.h>
#include <ntfs-3g/lcnalloc.h>
#include <ntfs-3g/runlist.h>
#include <ntfs-3g/types.h>
#include <ntfs-3g/unistr.h>
#include <ntfs-3g/volume.h>

static ntfs_volume* g_vol;

static uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

static void Fill(uint8_t* out, size_t size, uint64_t seed, uint64_t start)
{
    for (size_t i = 0; i < size; ++i)
    {
        const uint64_t at = start + i;
        out[i] = (uint8_t)(Mix(seed * 0x100000001B3ull + at / 8) >> (8 * (at % 8)));
    }
}

static int Fail(const char* what, const char* arg)
{
    fprintf(stderr, "ntfs-fixture: %s %s: %s\n", what, arg ? arg : "", strerror(errno));
    return 1;
}

/* Splits "/a/b/c" into the folder "/a/b" (opened) and the name "c". */
static ntfs_inode* OpenParent(const char* path, char* name, size_t nameSize)
{
    const char* slash = strrchr(path, '/');
    if (!slash || strlen(slash + 1) >= nameSize)
    {
        errno = EINVAL;
        return NULL;
    }
    strcpy(name, slash + 1);
    char folder[4096];
    size_t n = (size_t)(slash - path);
    if (n >= sizeof(folder))
    {
        errno = ENAMETOOLONG;
        return NULL;
    }
    memcpy(folder, path, n);
    folder[n] = 0;
    if (n == 0)
        strcpy(folder, "/");
    return ntfs_pathname_to_inode(g_vol, NULL, folder);
}

static ntfs_inode* Create(const char* path, mode_t type, le32 dirFlags)
{
    char name[1024];
    ntfs_inode* dir = OpenParent(path, name, sizeof(name));
    if (!dir)
        return NULL;
    ntfschar* uname = NULL;
    int len = ntfs_mbstoucs(name, &uname);
    ntfs_inode* ni = NULL;
    if (len > 0)
    {
        le32 saved = dir->flags;
        dir->flags |= dirFlags;
        ni = ntfs_create(dir, const_cpu_to_le32(0), uname, (u8)len, type);
        dir->flags = saved;
    }
    free(uname);
    if (ni)
        ntfs_inode_close_in_dir(ni, dir);
    ntfs_inode_close(dir);
    return ni ? ntfs_pathname_to_inode(g_vol, NULL, path) : NULL;
}

static int WriteData(ntfs_inode* ni, ntfschar* sname, int slen, const uint8_t* data, s64 pos,
                     s64 size)
{
    ntfs_attr* na = ntfs_attr_open(ni, AT_DATA, sname, (u32)slen);
    if (!na)
        return -1;
    s64 done = 0;
    while (done < size)
    {
        s64 n = ntfs_attr_pwrite(na, pos + done, size - done, data + done);
        if (n <= 0)
        {
            ntfs_attr_close(na);
            return -1;
        }
        done += n;
    }
    int rc = ntfs_attr_pclose(na);
    ntfs_attr_close(na);
    return rc;
}

static uint8_t* Seeded(s64 size, uint64_t seed)
{
    uint8_t* data = malloc(size > 0 ? (size_t)size : 1);
    if (data)
        Fill(data, (size_t)size, seed, 0);
    return data;
}

static int CmdFile(const char* path, s64 size, uint64_t seed, le32 dirFlags)
{
    ntfs_inode* ni = Create(path, S_IFREG, dirFlags);
    if (!ni)
        return Fail("create", path);
    uint8_t* data = Seeded(size, seed);
    int rc = size > 0 ? WriteData(ni, AT_UNNAMED, 0, data, 0, size) : 0;
    free(data);
    ntfs_inode_close(ni);
    return rc ? Fail("write", path) : 0;
}

static int CmdCompressed(const char* path, s64 size, uint64_t seed, const char* mode)
{
    ntfs_inode* ni = Create(path, S_IFREG, FILE_ATTR_COMPRESSED);
    if (!ni)
        return Fail("create", path);
    uint8_t* data = Seeded(size, seed);
    const int mixed = strcmp(mode, "mixed") == 0;
    const int holes = strcmp(mode, "holes") == 0;
    if (strcmp(mode, "text") == 0 || mixed || holes)
    {
        static const char words[] = "the quick brown fox jumps over the lazy dog ";
        for (s64 i = 0; i < size; ++i)
        {
            /* mixed: every third 64 KiB unit stays random, every third is zeros.
             * holes: a unit of text, then two of zeros, so that the hole after
             * the text's compressed clusters spans three units. */
            s64 unit = i / 65536;
            if (mixed && unit % 3 == 1)
                continue;
            data[i] =
                ((mixed && unit % 3 == 2) || (holes && unit % 3 != 0)) ? 0 : (uint8_t)words[i % 44];
        }
    }
    else if (strcmp(mode, "zeros") == 0)
        memset(data, 0, (size_t)size);
    int rc = WriteData(ni, AT_UNNAMED, 0, data, 0, size);
    free(data);
    ntfs_inode_close(ni);
    return rc ? Fail("write", path) : 0;
}

static int CmdStream(const char* path, const char* sname, s64 size, uint64_t seed)
{
    ntfs_inode* ni = ntfs_pathname_to_inode(g_vol, NULL, path);
    if (!ni)
        return Fail("open", path);
    ntfschar* uname = NULL;
    int len = ntfs_mbstoucs(sname, &uname);
    int rc = len > 0 ? ntfs_attr_add(ni, AT_DATA, uname, (u8)len, NULL, 0) : -1;
    if (rc == 0 && size > 0)
    {
        uint8_t* data = Seeded(size, seed);
        rc = WriteData(ni, uname, len, data, 0, size);
        free(data);
    }
    free(uname);
    ntfs_inode_close(ni);
    return rc ? Fail("stream", path) : 0;
}

static int CmdSparse(const char* path, s64 size, uint64_t seed, char** pieces, int count)
{
    ntfs_inode* ni = Create(path, S_IFREG, 0);
    if (!ni)
        return Fail("create", path);
    int rc = 0;
    for (int i = 0; i < count && rc == 0; ++i)
    {
        long long off = 0, len = 0;
        if (sscanf(pieces[i], "%lld:%lld", &off, &len) != 2 || off < 0 || len <= 0 ||
            off + len > size)
        {
            errno = EINVAL;
            rc = -1;
            break;
        }
        uint8_t* data = malloc((size_t)len);
        Fill(data, (size_t)len, seed, (uint64_t)off);
        rc = WriteData(ni, AT_UNNAMED, 0, data, off, len);
        free(data);
    }
    if (rc == 0)
    {
        /* The size past the last piece is a hole too. */
        ntfs_attr* na = ntfs_attr_open(ni, AT_DATA, AT_UNNAMED, 0);
        rc = na && na->data_size < size ? ntfs_attr_truncate(na, size) : 0;
        if (na)
            ntfs_attr_close(na);
    }
    ntfs_inode_close(ni);
    return rc ? Fail("sparse", path) : 0;
}

/* The cluster after the last allocated one of an attribute, or -1. */
static LCN EndOfRuns(ntfs_attr* na)
{
    if (ntfs_attr_map_whole_runlist(na))
        return -1;
    LCN next = -1;
    for (runlist_element* rl = na->rl; rl && rl->length; ++rl)
        if (rl->lcn >= 0)
            next = rl->lcn + rl->length;
    return next;
}

static LCN EndOfData(ntfs_inode* ni)
{
    ntfs_attr* na = ntfs_attr_open(ni, AT_DATA, AT_UNNAMED, 0);
    LCN next = na && NAttrNonResident(na) ? EndOfRuns(na) : -1;
    if (na)
        ntfs_attr_close(na);
    return next;
}

/* Marks the cluster at lcn in use, belonging to no file. */
static int TakeCluster(LCN lcn, NTFS_CLUSTER_ALLOCATION_ZONES zone)
{
    runlist* taken = ntfs_cluster_alloc(g_vol, 0, 1, lcn, zone);
    if (!taken)
        return -1;
    free(taken);
    return 0;
}

/* Two files written chunk by chunk in turn, each chunk placed right after
 * the other file's last one, so their runs alternate on the disk. */
static int CmdInterleave(const char* p1, const char* p2, s64 size, s64 chunk, uint64_t seed)
{
    ntfs_inode* files[2];
    files[0] = Create(p1, S_IFREG, 0);
    files[1] = files[0] ? Create(p2, S_IFREG, 0) : NULL;
    if (!files[0] || !files[1])
        return Fail("create", files[0] ? p2 : p1);
    uint8_t* data[2] = {Seeded(size, seed), Seeded(size, seed + 1)};
    int rc = 0;
    for (s64 pos = 0; pos < size && rc == 0; pos += chunk)
    {
        s64 n = size - pos < chunk ? size - pos : chunk;
        for (int f = 0; f < 2 && rc == 0; ++f)
        {
            LCN other = EndOfData(files[1 - f]);
            if (other >= 0)
                g_vol->data1_zone_pos = other;
            /* The file's own next cluster is taken so that the chunk cannot
             * simply continue its last run. */
            LCN own = EndOfData(files[f]);
            if (own >= 0 && own != other)
                rc = TakeCluster(own, DATA_ZONE);
            if (rc == 0)
                rc = WriteData(files[f], AT_UNNAMED, 0, data[f] + pos, pos, n);
        }
    }
    free(data[0]);
    free(data[1]);
    ntfs_inode_close(files[0]);
    ntfs_inode_close(files[1]);
    return rc ? Fail("interleave", p1) : 0;
}

/* A file written chunk by chunk, the cluster after each chunk taken first,
 * so every chunk is a run of its own. */
static int CmdFragmented(const char* path, s64 size, s64 chunk, uint64_t seed)
{
    ntfs_inode* ni = Create(path, S_IFREG, 0);
    if (!ni)
        return Fail("create", path);
    uint8_t* data = Seeded(size, seed);
    int rc = 0;
    for (s64 pos = 0; pos < size && rc == 0; pos += chunk)
    {
        s64 n = size - pos < chunk ? size - pos : chunk;
        LCN own = EndOfData(ni);
        if (own >= 0)
            rc = TakeCluster(own, DATA_ZONE);
        if (rc == 0)
            rc = WriteData(ni, AT_UNNAMED, 0, data + pos, pos, n);
    }
    free(data);
    ntfs_inode_close(ni);
    return rc ? Fail("fragmented", path) : 0;
}

static int CmdMany(const char* folder, long count, s64 size)
{
    for (long i = 0; i < count; ++i)
    {
        char path[4096];
        snprintf(path, sizeof(path), "%s/f%05ld", strcmp(folder, "/") ? folder : "", i);
        if (CmdFile(path, size, (uint64_t)i, 0))
            return 1;
    }
    return 0;
}

/* The $MFT grows from the cluster after its last one when that is free. Taking
 * that cluster before each growth makes every growth a run of its own; once
 * the runs no longer fit into record 0 the library moves them into an
 * extension record behind an attribute list. The clusters taken stay marked
 * in use and belong to no file. */
/* How many extents (records) the $MFT's DATA attribute has. */
static int MftDataExtents(void)
{
    ntfs_attr_search_ctx* ctx = ntfs_attr_get_search_ctx(g_vol->mft_ni, NULL);
    int extents = 0;
    while (ctx && !ntfs_attr_lookup(AT_DATA, AT_UNNAMED, 0, CASE_SENSITIVE, 0, NULL, 0, ctx))
        ++extents;
    if (ctx)
        ntfs_attr_put_search_ctx(ctx);
    return extents;
}

static int CmdMftFrag(long count)
{
    char path[64];
    static long serial;
    ntfs_attr* mft = g_vol->mft_na;
    /* 0: until the runs continue in a second extent record. */
    const long limit = count > 0 ? count : 100000;
    for (long i = 0; i < limit && (count > 0 || MftDataExtents() < 2); ++i)
    {
        LCN next = EndOfRuns(mft);
        if (next < 0 || TakeCluster(next, MFT_ZONE))
            return Fail("alloc", "$MFT");
        /* Enough new records for the $MFT to grow once. */
        s64 before = mft->allocated_size;
        while (mft->allocated_size == before)
        {
            snprintf(path, sizeof(path), "/mftfrag%06ld", serial++);
            if (CmdFile(path, 0, 0, 0))
                return 1;
        }
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: ntfs-fixture IMAGE < SCRIPT\n");
        return 2;
    }
    g_vol = ntfs_mount(argv[1], NTFS_MNT_NONE);
    if (!g_vol)
        return Fail("mount", argv[1]);
    NVolSetCompression(g_vol);
    char line[65536];
    int rc = 0;
    while (rc == 0 && fgets(line, sizeof(line), stdin))
    {
        char* args[64];
        int n = 0;
        for (char* tok = strtok(line, " \t\r\n"); tok && n < 64; tok = strtok(NULL, " \t\r\n"))
            args[n++] = tok;
        if (n == 0 || args[0][0] == '#')
            continue;
        const char* cmd = args[0];
        if (strcmp(cmd, "dir") == 0 && n == 2)
        {
            ntfs_inode* ni = Create(args[1], S_IFDIR, 0);
            rc = ni ? (ntfs_inode_close(ni), 0) : Fail("dir", args[1]);
        }
        else if (strcmp(cmd, "file") == 0 && n == 4)
            rc = CmdFile(args[1], atoll(args[2]), strtoull(args[3], NULL, 10), 0);
        else if (strcmp(cmd, "stream") == 0 && n == 5)
            rc = CmdStream(args[1], args[2], atoll(args[3]), strtoull(args[4], NULL, 10));
        else if (strcmp(cmd, "sparse") == 0 && n >= 5)
            rc = CmdSparse(args[1], atoll(args[2]), strtoull(args[3], NULL, 10), args + 4, n - 4);
        else if (strcmp(cmd, "compressed") == 0 && n == 5)
            rc = CmdCompressed(args[1], atoll(args[2]), strtoull(args[3], NULL, 10), args[4]);
        else if (strcmp(cmd, "interleave") == 0 && n == 6)
            rc = CmdInterleave(args[1], args[2], atoll(args[3]), atoll(args[4]),
                               strtoull(args[5], NULL, 10));
        else if (strcmp(cmd, "fragmented") == 0 && n == 5)
            rc =
                CmdFragmented(args[1], atoll(args[2]), atoll(args[3]), strtoull(args[4], NULL, 10));
        else if (strcmp(cmd, "many") == 0 && n == 4)
            rc = CmdMany(args[1], atol(args[2]), atoll(args[3]));
        else if (strcmp(cmd, "dosname") == 0 && n == 3)
        {
            char name[1024];
            ntfs_inode* ni = ntfs_pathname_to_inode(g_vol, NULL, args[1]);
            ntfs_inode* dir = ni ? OpenParent(args[1], name, sizeof(name)) : NULL;
            if (ni && !dir)
                ntfs_inode_close(ni);
            /* Closes both inodes. */
            rc = dir && ntfs_set_ntfs_dos_name(ni, dir, args[2], strlen(args[2]), 0) == 0
                     ? 0
                     : Fail("dosname", args[1]);
        }
        else if (strcmp(cmd, "mftfrag") == 0 && n == 2)
            rc = CmdMftFrag(atol(args[1]));
        else
        {
            fprintf(stderr, "ntfs-fixture: bad line: %s\n", cmd);
            rc = 2;
        }
    }
    if (ntfs_umount(g_vol, FALSE) && rc == 0)
        rc = Fail("umount", argv[1]);
    return rc;
}
