#include "jobs/model/TextFilterImplementations.h"

TextFilterImplementations* GetTextFilterImplementations()
{
    static TextFilterImplementations tables;
    return &tables;
}
