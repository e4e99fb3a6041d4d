#pragma once

class Connection;

// The tutorial practice's data ("Medical Group (Tutorial Data)"): the sample practice at its
// tutorial size (about 50 patients) from a fixed seed, its history ending on the connection's
// current date so that the newest claims and statements are recent. Goes into a freshly created,
// empty practice; throws DataError on failure (nothing of a failed batch stays).
void installTutorialData(Connection& c);
