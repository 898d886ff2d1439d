// A library that loads but exports no DllGetClassObject.
extern "C" __attribute__((visibility("default"))) int NotAFilter()
{
    return 0;
}
