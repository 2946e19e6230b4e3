/*
 * Lets headers name the account interfaces in pointers or references without their definitions.
 */
#pragma once

namespace Korvel::Platform::Accounts {

class IHostedAuth;
class IFacebookClient;
class IGoogleClient;
class IAppleClient;

}  // namespace Korvel::Platform::Accounts
