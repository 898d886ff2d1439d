/* A plug-in for the tests: its entry points record each call, with the
   plug-in's kind and whether the argument was null, as one line appended to
   the file that VARKEL_TEST_PLUGIN_CALLS names. */
#include <stdio.h>
#include <stdlib.h>

#if !defined(PLUGIN_NONE)
static void Record(const char* entry, void* argument)
{
    const char* path = getenv("VARKEL_TEST_PLUGIN_CALLS");
    FILE* f = path ? fopen(path, "a") : NULL;
    if (!f)
        return;
    fprintf(f, "%s %s%s\n", PLUGIN_ID, entry, argument ? " (argument)" : "");
    fclose(f);
}
#endif

#if defined(PLUGIN_FILTER) || defined(PLUGIN_BOTH)
void* GetPluginFilter(void* argument)
{
    Record("GetPluginFilter", argument);
    return NULL;
}
#endif

#if defined(PLUGIN_FACTORY) || defined(PLUGIN_BOTH)
void* GetPluginResourceEnumFactory(void* argument)
{
    Record("GetPluginResourceEnumFactory", argument);
    return NULL;
}
#endif

#if defined(PLUGIN_NONE)
void* SomethingElse(void* argument)
{
    return argument;
}
#endif
