#pragma once

namespace Korvel::Services::Backend {

class Router;
struct BackendContext;
class Deployment;

// The remote-configuration endpoints, all public: GET /remote-config/fetch answers {"values": {key: text}};
// GET /files/gamedata?v=VERSION and /files/localization?v=VERSION answer the document of that version (404 for
// any other); GET and HEAD /probe answer 200 (the internet probe).
struct DeploymentController {
    static void Register(Router& router, BackendContext& context, Deployment& deployment);
};

}  // namespace Korvel::Services::Backend
