// The deliverables are assembled from the subsystem archives.
