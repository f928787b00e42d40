// The toolkit library: each routine family lives in a file of its own.
