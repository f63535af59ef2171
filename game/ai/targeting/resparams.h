// Resource parameters: per-system figures read from the defaults file at start-up for the AI's
// power and damage reckoning. None are read yet.
#pragma once

// Frees every record; the list is empty afterwards.
void resourceParamsFreeAll();
