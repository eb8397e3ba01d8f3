#include "model/ReadLosses.h"

namespace {
thread_local ReadLossTally* current = nullptr;
}

ReadLossTally::ReadLossTally() : outer_(current) { current = this; }

ReadLossTally::~ReadLossTally() { current = outer_; }

void ReadLosses::pageSkipped()
{
    if (current)
        ++current->losses_.pages;
}

void ReadLosses::shapeSkipped()
{
    if (current)
        ++current->losses_.shapes;
}

void ReadLosses::connectionSkipped()
{
    if (current)
        ++current->losses_.connections;
}

void ReadLosses::add(const ReadLosses& losses)
{
    if (current)
        current->losses_ += losses;
}
